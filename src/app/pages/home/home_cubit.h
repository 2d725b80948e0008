#pragma once

// HomeCubit: the state holder of the home page (the first page of the Home
// tab). Its first page is the music service's home feed with the charts
// shelf "Browse Charts" put first, the feed's chips above them all. The
// sixteen charts' previews are asked for beside the feed, each bounded by
// the charts' own time-out, but the feed never waits for them: its shelves
// show once it is in, the charts shelf with a card per chart, and each card
// takes its preview as it arrives (a chart still waiting, or whose preview
// failed, shows the default chart icon). A feed without a single shelf (a
// refused or unreadable answer) is a failure. Next pages, refreshes and the
// states are SectionsCubit's.
//
// The music-service client, the charts' and the support page's addresses,
// the URL opener and the router are looked up in sl() when they are needed;
// a first page whose services are missing fails like any other.
//
// Once per installation the page shows the support dialog: the flag
// "has_seen_support_dialog" in the "SETTINGS" box is stored first, then
// supportDialogWanted() asks the page for the dialog.

#include "app/holders/sections_cubit.h"
#include "devuduv/charts/chart_model.h"
#include "platform/value/value.h"

#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include <cstddef>
#include <memory>
#include <vector>

namespace tunora::app {

struct HomeChartPreviews;

class HomeCubit : public tunora::app::SectionsCubit {
    Q_OBJECT
    QML_ELEMENT
    // The chips' titles, in the feed's order; none before the first page.
    Q_PROPERTY(QStringList chipTitles READ chipTitles NOTIFY chipsChanged)
    // The chips for the chips row, each {"title", "chip": the chip map as a
    // Value}: a delegate hands back the chip it shows, so a refresh between
    // drawing and tapping cannot turn a tap into another chip's.
    Q_PROPERTY(QVariantList chips READ chipVariants NOTIFY chipsChanged)

  public:
    explicit HomeCubit(QObject* parent = nullptr);
    ~HomeCubit() override;

    const List& chips() const { return chips_; }
    QStringList chipTitles() const;
    QVariantList chipVariants() const;

    // A tap on a chip, as chips handed it out: goes to "/chip" (in place of
    // the home page) with the chip map as the route's extra. Anything that
    // is not a chip map opens nothing.
    Q_INVOKABLE void openChip(const QVariant& chip);

    // Charts of the newest first page whose preview has not arrived yet.
    int chartPreviewsPending() const;

    // Stores "has_seen_support_dialog" and then asks for the dialog, unless
    // it was stored already. Ends once that is decided (and stored).
    Task<> checkFirstLaunch();
    Q_INVOKABLE void checkFirstLaunchLater();
    // The dialog's Support button: opens the support page through the URL
    // opener; false when it could not be opened (also when the registry has
    // no opener or no addresses).
    Q_INVOKABLE bool openSupportPage();

  Q_SIGNALS:
    void chipsChanged();
    void supportDialogWanted();

  protected:
    Task<Map> firstPage() override;
    Task<Map> nextPage(QString continuation) override;
    void firstPageArrived(const Map& result) override;

  private:
    // The newest first page's previews arrived at chart `index`: its card,
    // if the page's charts shelf is shown, takes it.
    void showPreview(std::size_t index);

    List chips_;
    std::shared_ptr<HomeChartPreviews> previews_;
};

// The charts shelf: {"title": "Browse Charts", "contents": a card per chart},
// without a "viewType", so it is a card row. A chart without a preview, or
// with one that is no http(s) address, shows `defaultIcon`.
Map chartsSection(const std::vector<devuduv::ChartURL>& charts, const QString& defaultIcon);
Map chartCard(const devuduv::ChartURL& chart, const QString& defaultIcon);

}  // namespace tunora::app
