#pragma once

// HomeCubit: the state holder of the home page (the first page of the Home
// tab). Its first page is the music service's home feed and the list of
// charts with their previews, fetched side by side and awaited together:
// the charts shelf "Browse Charts" comes first, the feed's shelves after it,
// and the feed's chips above them all. Next pages, refreshes and the states
// are SectionsCubit's.
//
// The music-service client, the charts' and the support page's addresses,
// the URL opener and the router are looked up in sl() when they are needed;
// a first page whose services are missing fails like any other.
//
// Once per installation the page shows the support dialog: the flag
// "has_seen_support_dialog" in the "SETTINGS" box is stored first, then
// supportDialogWanted() asks the page for the dialog.

#include "app/pages/sections_cubit.h"
#include "devuduv/charts/chart_model.h"
#include "platform/value/value.h"

#include <QStringList>

#include <vector>

namespace tunora::app {

class HomeCubit : public tunora::app::SectionsCubit {
    Q_OBJECT
    QML_ELEMENT
    // The chips' titles, in the feed's order; none before the first page.
    Q_PROPERTY(QStringList chipTitles READ chipTitles NOTIFY chipsChanged)

  public:
    explicit HomeCubit(QObject* parent = nullptr);
    ~HomeCubit() override;

    const List& chips() const { return chips_; }
    QStringList chipTitles() const;

    // A tap on chip `index`: goes to "/chip" (in place of the home page)
    // with the chip map as the route's extra.
    Q_INVOKABLE void openChip(int index);

    // Stores "has_seen_support_dialog" and then asks for the dialog, unless
    // it was stored already. Ends once that is decided (and stored).
    Task<> checkFirstLaunch();
    Q_INVOKABLE void checkFirstLaunchLater();
    // The dialog's Support button: opens the support page through the URL
    // opener; false when it could not be opened.
    Q_INVOKABLE bool openSupportPage();

  Q_SIGNALS:
    void chipsChanged();
    void supportDialogWanted();

  protected:
    Task<Map> firstPage() override;
    Task<Map> nextPage(QString continuation) override;
    void firstPageArrived(const Map& result) override;

  private:
    List chips_;
};

// The charts shelf: {"title": "Browse Charts", "contents": a card per chart},
// without a "viewType", so it is a card row. A chart without a preview shows
// `defaultIcon`.
Map chartsSection(const std::vector<devuduv::ChartURL>& charts, const QString& defaultIcon);

}  // namespace tunora::app
