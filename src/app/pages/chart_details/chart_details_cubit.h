#pragma once

// ChartDetailsCubit: loads the chart a chart details page shows, once, and
// gives its entries as song rows. The chart (a ChartURL as a Value) comes as
// the route's extra; its address chooses the reader: the catalogue service's
// charts for an address on its host, the chart pages otherwise.
//
// States (PageCubit's): Loading, Success (rows, possibly none: "No data
// found") and Error with the failure's text, which failureText() begins with
// "Error: " exactly once; the page offers Retry then (retry()).
//
// Each row is {"title", "subtitle": the artist, "thumbnails": [{"url",
// "width": 500, "height": 500}], "isChart": true}: a tap searches the song
// and plays the first found (playChartRow()).

#include "app/holders/page_cubit.h"
#include "app/views/item_list_model.h"
#include "devuduv/charts/chart_model.h"
#include "platform/value/value.h"

#include <QString>
#include <QVariant>

#include <optional>

namespace tunora::app {

class ChartDetailsCubit : public tunora::app::PageCubit {
    Q_OBJECT
    QML_ELEMENT
    // The extra is the chart; the load reads it, so it is set before.
    // The chart's title on one line.
    Q_PROPERTY(QString title READ title NOTIFY extraChanged)
    Q_PROPERTY(tunora::app::ItemListModel* rows READ rows CONSTANT)
    Q_PROPERTY(bool empty READ empty NOTIFY stateChanged)
    Q_PROPERTY(QString failureText READ failureText NOTIFY stateChanged)

  public:
    explicit ChartDetailsCubit(QObject* parent = nullptr);
    ~ChartDetailsCubit() override;

    QString title() const;
    ItemListModel* rows() const { return rows_; }
    // Loaded, without a single entry.
    bool empty() const;
    QString failureText() const;

    // Loads the chart; only the first call asks. Ends once it has published.
    Task<> fetch();
    Q_INVOKABLE void load();
    // After a failure: loads the chart again (the page's Retry). Ends once
    // it has published; does nothing in any other state.
    Task<> fetchAgain();
    Q_INVOKABLE void retry();

  protected:
    bool readExtra(const QVariant& extra) override;
    void begin() override { load(); }

  private:
    Task<> read();

    std::optional<devuduv::ChartURL> chart_;
    ItemListModel* rows_;
    bool started_ = false;
};

// The row of a chart entry.
Map chartRow(const devuduv::ChartItemModel& entry);
// "Error: " and the failure's text, which may begin so already.
QString chartFailureText(const QString& failure);

}  // namespace tunora::app
