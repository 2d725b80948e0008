#include "app/pages/home/home_cubit.h"

#include "app/registry/service_locator.h"
#include "app/router/router.h"
#include "app/views/image_url.h"
#include "app/views/value_variant.h"
#include "devuduv/charts/chart_value.h"
#include "devuduv/charts/charts_service.h"
#include "devuduv/devuduv.h"
#include "platform/core/error.h"
#include "platform/share/url_opener.h"
#include "services/addresses/service_addresses.h"
#include "services/settings/settings_manager.h"

#include <algorithm>
#include <functional>
#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace tunora::app {

namespace {}  // namespace

// The previews of one first page's charts, shared by the tasks that fetch
// them, the feed's task and the holder, so that none of them outlives what
// it touches. `charts` take their previews as they arrive; `shelf` is the
// charts shelf once the feed has come (empty before).
struct HomeChartPreviews {
    std::vector<devuduv::ChartURL> charts;
    std::vector<bool> arrived;
    QString defaultIcon;
    Map shelf;
    // Tells the holder of an arrival; it checks that the holder is alive and
    // that these are still its newest previews.
    std::function<void(std::size_t)> arrival;
};

namespace {

Task<> previewInto(std::shared_ptr<HomeChartPreviews> previews, std::size_t index, devuduv::ChartsConfig config) {
    const devuduv::ChartsService service(std::move(config));
    std::optional<QString> image = co_await service.getChartPreview(previews->charts[index]);
    previews->charts[index].imageUrl = std::move(image);
    previews->arrived[index] = true;
    if (previews->arrival) {
        previews->arrival(index);
    }
}

// The feed, the charts shelf put first, built from the previews that have
// arrived by then. A feed without shelves is what the client gives for a
// refused or unreadable answer. Takes its own copies: it may outlive the
// holder.
Task<Map> feedWithCharts(devuduv::DEVuduv* client, std::shared_ptr<HomeChartPreviews> previews) {
    Task<devuduv::BrowseResult> feed = client->browse();
    Map result = co_await std::move(feed);
    const Value& sections = result.value(u"sections"_s);
    if (sections.isList()) {
        if (sections.toList().isEmpty() && !result.value(u"continuation"_s).isText()) {
            throw Error(u"The home feed could not be loaded."_s);
        }
        previews->shelf = chartsSection(previews->charts, previews->defaultIcon);
        List shelves{previews->shelf};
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

Map chartCard(const devuduv::ChartURL& chart, const QString& defaultIcon) {
    // Only a web address loads: anything else would show the note
    // placeholder rather than the chart's icon.
    const QString preview = chart.imageUrl ? loadableImageUrl(*chart.imageUrl) : QString();
    return Map{
        {u"title"_s, chart.title},
        {u"subtitle"_s, u"Billboard Chart"_s},
        {u"thumbnails"_s,
         List{Map{{u"url"_s, preview.isEmpty() ? defaultIcon : preview}, {u"width"_s, 500}, {u"height"_s, 500}}}},
        {u"chartUrl"_s, devuduv::chartUrlToValue(chart)},
        {u"aspectRatio"_s, 1.0},
    };
}

Map chartsSection(const std::vector<devuduv::ChartURL>& charts, const QString& defaultIcon) {
    List cards;
    cards.reserve(qsizetype(charts.size()));
    for (const devuduv::ChartURL& chart : charts) {
        cards.append(chartCard(chart, defaultIcon));
    }
    return Map{{u"title"_s, u"Browse Charts"_s}, {u"contents"_s, cards}};
}

HomeCubit::HomeCubit(QObject* parent) : SectionsCubit("HomeCubit", parent) {}

HomeCubit::~HomeCubit() {
    // Previews that arrive later tell nobody.
    if (previews_) {
        previews_->arrival = nullptr;
    }
}

QStringList HomeCubit::chipTitles() const {
    QStringList titles;
    for (const Value& chip : chips_) {
        titles.append(chip[u"title"_s].textOr());
    }
    return titles;
}

QVariantList HomeCubit::chipVariants() const {
    QVariantList chips;
    for (const Value& chip : chips_) {
        chips.append(QVariantMap{{u"title"_s, chip[u"title"_s].textOr()}, {u"chip"_s, toVariant(chip)}});
    }
    return chips;
}

void HomeCubit::openChip(const QVariant& chip) {
    const Value map = fromVariant(chip);
    if (isClosed() || !map.isMap() || !map[u"title"_s].isText()) {
        return;
    }
    sl().get<Router>().go(u"/chip"_s, toVariant(map));
}

int HomeCubit::chartPreviewsPending() const {
    return previews_ ? int(std::count(previews_->arrived.begin(), previews_->arrived.end(), false)) : 0;
}

Task<Map> HomeCubit::firstPage() {
    devuduv::DEVuduv* client = &sl().get<devuduv::DEVuduv>();
    const devuduv::ChartsConfig config = sl().get<services::ServiceAddresses>().charts;
    auto previews = std::make_shared<HomeChartPreviews>();
    previews->charts = devuduv::ChartsService(config).getAllBillboardCharts();
    previews->arrived.assign(previews->charts.size(), false);
    previews->defaultIcon = config.defaultChartIcon;
    // A refresh shows the previews it had until the new ones come, rather
    // than the default icon on every card.
    if (previews_ && previews_->charts.size() == previews->charts.size()) {
        for (std::size_t index = 0; index < previews->charts.size(); ++index) {
            if (previews_->arrived[index]) {
                previews->charts[index].imageUrl = previews_->charts[index].imageUrl;
            }
        }
    }
    // Raw: the previews must not hold themselves. A refresh's previews
    // replace these, and from then on these show nothing.
    previews->arrival = [self = QPointer<HomeCubit>(this), previews = previews.get()](std::size_t index) {
        if (self && !self->isClosed() && self->previews_.get() == previews) {
            self->showPreview(index);
        }
    };
    previews_ = previews;
    // The feed first, then every preview: all under way before any answers.
    Task<Map> feed = feedWithCharts(client, previews);
    for (std::size_t index = 0; index < previews->charts.size(); ++index) {
        detach(previewInto(previews, index, config), "Fetching a chart's preview");
    }
    return feed;
}

void HomeCubit::showPreview(std::size_t index) {
    Map shelf = previews_->shelf;
    const Value& contents = shelf.value(u"contents"_s);
    if (!contents.isList() || qsizetype(index) >= contents.toList().size()) {
        // The feed has not come: its shelf is built with this preview in it.
        return;
    }
    // A new list with a new card, so that the shelf's model sees one row
    // changed; the shelf map itself is the one shown, and keeps its place.
    const List& cards = contents.toList();
    List next = List::withCapacity(cards.size());
    for (qsizetype i = 0; i < cards.size(); ++i) {
        next.append(i == qsizetype(index) ? Value(chartCard(previews_->charts[index], previews_->defaultIcon))
                                          : cards.at(i));
    }
    shelf.insert(u"contents"_s, next);
    const List& shown = sections()->sections();
    if (!shown.isEmpty() && shown.at(0).isMap() && shown.at(0).toMap().identical(shelf)) {
        sections()->shelfGrew(0, next.size());
    }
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
    if (services::SettingsManager::supportDialogShown()) {
        co_return;
    }
    // Stored before the dialog shows: whatever the user then does (closing
    // the window included), it is not shown again.
    try {
        co_await services::SettingsManager::setSupportDialogShown();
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
    // Called from QML: a missing opener or address is a failure to open,
    // logged, never thrown at the dialog.
    try {
        return sl().get<UrlOpener>().open(sl().get<services::ServiceAddresses>().supportPage);
    } catch (const std::exception& error) {
        logFailure("opening the support page", describe(error));
        return false;
    }
}

}  // namespace tunora::app
