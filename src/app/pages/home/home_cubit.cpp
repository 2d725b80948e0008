#include "app/pages/home/home_cubit.h"

#include "app/registry/service_locator.h"
#include "app/router/router.h"
#include "app/views/value_variant.h"
#include "devuduv/charts/chart_value.h"
#include "devuduv/charts/charts_service.h"
#include "devuduv/devuduv.h"
#include "larder/larder.h"
#include "platform/share/url_opener.h"
#include "services/addresses/service_addresses.h"

using namespace Qt::Literals::StringLiterals;

namespace tunora::app {

namespace {

const QString kSupportFlag = u"has_seen_support_dialog"_s;

// The feed and the charts, both started before either is awaited. The charts
// never fail (a chart whose preview failed keeps its place without one), so
// the feed's failure is thrown only once both have ended.
Task<Map> feedWithCharts(devuduv::DEVuduv* client, devuduv::ChartsConfig charts) {
    Task<devuduv::BrowseResult> feed = client->browse();
    const devuduv::ChartsService service(charts);
    Task<std::vector<devuduv::ChartURL>> offered = service.getChartsWithPreviews();
    const std::vector<devuduv::ChartURL> chartList = co_await std::move(offered);
    Map result = co_await std::move(feed);
    const Value& sections = result.value(u"sections"_s);
    if (sections.isList()) {
        List shelves{chartsSection(chartList, charts.defaultChartIcon)};
        for (const Value& section : sections.toList()) {
            shelves.append(section);
        }
        result.insert(u"sections"_s, shelves);
    }
    co_return result;
}

Task<Map> nextFeedPage(devuduv::DEVuduv* client, QString continuation) {
    co_return co_await client->browseContinuation(std::move(continuation));
}

}  // namespace

Map chartsSection(const std::vector<devuduv::ChartURL>& charts, const QString& defaultIcon) {
    List cards;
    cards.reserve(qsizetype(charts.size()));
    for (const devuduv::ChartURL& chart : charts) {
        cards.append(Map{
            {u"title"_s, chart.title},
            {u"subtitle"_s, u"Billboard Chart"_s},
            {u"thumbnails"_s,
             List{Map{{u"url"_s, chart.imageUrl.value_or(defaultIcon)}, {u"width"_s, 500}, {u"height"_s, 500}}}},
            {u"chartUrl"_s, devuduv::chartUrlToValue(chart)},
            {u"aspectRatio"_s, 1.0},
        });
    }
    return Map{{u"title"_s, u"Browse Charts"_s}, {u"contents"_s, cards}};
}

HomeCubit::HomeCubit(QObject* parent) : SectionsCubit("HomeCubit", parent) {}

HomeCubit::~HomeCubit() = default;

QStringList HomeCubit::chipTitles() const {
    QStringList titles;
    for (const Value& chip : chips_) {
        titles.append(chip[u"title"_s].textOr());
    }
    return titles;
}

void HomeCubit::openChip(int index) {
    if (index < 0 || index >= chips_.size() || !chips_.at(index).isMap()) {
        return;
    }
    sl().get<Router>().go(u"/chip"_s, toVariant(chips_.at(index)));
}

Task<Map> HomeCubit::firstPage() {
    return feedWithCharts(&sl().get<devuduv::DEVuduv>(), sl().get<services::ServiceAddresses>().charts);
}

Task<Map> HomeCubit::nextPage(QString continuation) {
    return nextFeedPage(&sl().get<devuduv::DEVuduv>(), std::move(continuation));
}

void HomeCubit::firstPageArrived(const Map& result) {
    const Value& chips = result.value(u"chips"_s);
    chips_ = chips.isList() ? chips.toList() : List();
    Q_EMIT chipsChanged();
}

Task<> HomeCubit::checkFirstLaunch() {
    const QPointer<HomeCubit> self(this);
    const std::shared_ptr<larder::Box> settings = larder::Larder().box(u"SETTINGS"_s);
    if (settings->get(kSupportFlag) == Value(true)) {
        co_return;
    }
    // Stored before the dialog shows: whatever the user then does (closing
    // the window included), it is not shown again.
    try {
        co_await settings->put(kSupportFlag, true);
    } catch (const std::exception& error) {
        if (self) {
            self->logFailure("Storing that the support dialog was shown", describe(error));
        }
    }
    if (self && !self->isClosed()) {
        Q_EMIT self->supportDialogWanted();
    }
}

void HomeCubit::checkFirstLaunchLater() { start(checkFirstLaunch(), "Checking for the first launch"); }

bool HomeCubit::openSupportPage() {
    return sl().get<UrlOpener>().open(sl().get<services::ServiceAddresses>().supportPage);
}

}  // namespace tunora::app
