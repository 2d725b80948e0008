/*
 * Reads one chart and publishes its entries as rows. The extra fills chart_ before begin() calls
 * load(); fetch() admits the first load and fetchAgain() a retry after an error, and both go
 * through read(). There a ticket drops an answer that is no longer wanted, and the rows are
 * replaced before Success is published.
 */
#include "app/pages/chart_details/chart_details_cubit.h"

#include "app/registry/service_locator.h"
#include "app/views/item_list_model.h"
#include "app/views/value_variant.h"
#include "devuduv/charts/chart_value.h"
#include "devuduv/charts/charts_service.h"
#include "services/addresses/service_addresses.h"

using namespace Qt::Literals::StringLiterals;

namespace tunora::app {

namespace {

const QString kErrorPrefix = u"Error: "_s;

Task<devuduv::ChartModel> readChart(devuduv::ChartsConfig config, devuduv::ChartURL chart) {
    // The service lives in this coroutine's frame, so it outlasts the awaited read; handing back
    // its task without awaiting it would let the service go first.
    const devuduv::ChartsService service(std::move(config));
    if (service.isSpotifyChart(chart)) {
        co_return co_await service.getSpotifyTop50Chart(std::move(chart));
    }
    co_return co_await service.getBillboardChart(std::move(chart));
}

}  // namespace

// A missing title or artist leaves its key out, but "thumbnails" always holds one entry, with an
// empty "url" when there is no image.
Map chartRow(const devuduv::ChartItemModel& entry) {
    Map row;
    if (entry.title) {
        row.insert(u"title"_s, *entry.title);
    }
    if (entry.artist) {
        row.insert(u"subtitle"_s, *entry.artist);
    }
    row.insert(u"thumbnails"_s,
               List{Map{{u"url"_s, entry.imageUrl.value_or(QString())}, {u"width"_s, 500}, {u"height"_s, 500}}});
    row.insert(u"isChart"_s, true);
    return row;
}

QString chartFailureText(const QString& failure) {
    return failure.startsWith(kErrorPrefix) ? failure : kErrorPrefix + failure;
}

ChartDetailsCubit::ChartDetailsCubit(QObject* parent)
    : PageCubit("ChartDetails", parent), rows_(new ItemListModel(List(), this)) {}

ChartDetailsCubit::~ChartDetailsCubit() = default;

bool ChartDetailsCubit::readExtra(const QVariant& extra) {
    chart_ = devuduv::chartUrlFromValue(fromVariant(extra));
    return true;
}

QString ChartDetailsCubit::title() const {
    if (!chart_) {
        return {};
    }
    QString title = chart_->title;
    // The pair goes first: "Top\r\nHits" becomes "Top Hits" with one space, where replacing single
    // characters first would leave two.
    title.replace(u"\r\n"_s, u" "_s).replace(u'\n', u' ').replace(u'\r', u' ');
    return title;
}

// The state is tested too, since the model also has no rows before the first load.
bool ChartDetailsCubit::empty() const { return state() == State::Success && rows_->rowCount() == 0; }

QString ChartDetailsCubit::failureText() const {
    return state() == State::Error ? chartFailureText(errorText()) : QString();
}

void ChartDetailsCubit::load() { start(fetch(), "Loading the chart"); }

void ChartDetailsCubit::retry() { start(fetchAgain(), "Loading the chart again"); }

Task<> ChartDetailsCubit::fetch() {
    if (started_ || isClosed()) {
        co_return;
    }
    // Set before the wait, so a second call during the load returns at once. It stays set after a
    // failure, which leaves fetchAgain() as the way to ask again.
    started_ = true;
    co_await read();
}

Task<> ChartDetailsCubit::fetchAgain() {
    // read() publishes Loading before it waits, so a second tap on Retry finds no Error state and
    // does nothing.
    if (!started_ || isClosed() || state() != State::Error) {
        co_return;
    }
    co_await read();
}

Task<> ChartDetailsCubit::read() {
    const Ticket ticket = newRequest();
    if (!chart_) {
        // No chart to read: nothing is asked, and there is nothing to show.
        publishSuccess();
        co_return;
    }
    publishLoading();
    std::optional<QString> failure;
    devuduv::ChartModel chart;
    try {
        Task<devuduv::ChartModel> pending = readChart(sl().get<services::ServiceAddresses>().charts, *chart_);
        chart = co_await std::move(pending);
    } catch (const std::exception& error) {
        failure = describe(error);
    }
    // Success and failure both pass here, so an outdated request publishes neither rows nor an
    // error.
    if (!ticket.live()) {
        co_return;
    }
    if (failure) {
        logFailure("Loading the chart", *failure);
        publishError(*failure);
        co_return;
    }
    List rows;
    rows.reserve(qsizetype(chart.items.size()));
    for (const devuduv::ChartItemModel& entry : chart.items) {
        rows.append(chartRow(entry));
    }
    // Comes before publishSuccess(), because empty is read again on the state change and counts
    // these rows.
    rows_->setItems(std::move(rows));
    publishSuccess();
}

}  // namespace tunora::app
