/*
 * Answers searches and suggestions from tables that a test case fills, and passes recorded view
 * actions on to QML. A posted request reaches respond(), which reduces it to a short description,
 * logs that, looks it up and sends the stored answer, if need be after a wait for release().
 * Answers must therefore be set before the request arrives. The history and setting helpers work
 * on the store that openStore() shares across the process, so what they write outlives a single
 * fake. ActionRecorder lets FakeActions record first and then signals.
 */
#include "qml/search_fakes.h"

#include "app/views/value_variant.h"
#include "larder/larder.h"
#include "platform/json/json.h"
#include "support/event_loop.h"
#include "support/fixtures.h"

#include <QPointer>
#include <QTemporaryDir>

using namespace Qt::Literals::StringLiterals;

namespace tunora::app::test {

namespace {

// The store of the whole test run: opened once, emptied by the cases that
// need it empty.
void openStore() {
    // Declared before `opened`, so the folder exists when the store is initialised in it; as a
    // static it stays until the process ends.
    static QTemporaryDir folder;
    static const bool opened = [] {
        larder::Larder().init(folder.path());
        tunora::test::run(larder::Larder().openBox(u"SETTINGS"_s));
        tunora::test::run(larder::Larder().openBox(u"SEARCH_HISTORY"_s));
        return true;
    }();
    (void)opened;
}

std::shared_ptr<larder::Box> box(const QString& name) { return larder::Larder().box(name); }

// What a posted search asked for, in the form of FakeSearchService::searches.
QString describeSearch(const HttpServerRequest& request) {
    // "params" wins over "query": a body with params "P" and query "q" is described as "params:P",
    // and as "params:P ctoken:T" when the address carries the token T.
    const Value body = parseJson(QByteArrayView(request.body));
    const Value& params = body[u"params"_s];
    QString asked = params.isText() ? u"params:"_s + params.toText() : body[u"query"_s].textOr();
    // The token comes from the address, not the body, and is decoded in full so that a case can
    // write it without percent escapes.
    const QString ctoken = request.query().queryItemValue(u"ctoken"_s, QUrl::FullyDecoded);
    if (!ctoken.isEmpty()) {
        asked += u" ctoken:"_s + ctoken;
    }
    return asked;
}

// Noon local time on a fixed day, so that what the client derives from its clock is the same in
// each run.
QDateTime fixedNow() { return QDateTime(QDate(2024, 3, 5), QTime(12, 0)); }

}  // namespace

FakeSearchService::FakeSearchService(QObject* parent) : QObject(parent) {
    // Must come first: ClientSettings::fromLarder() below reads the store.
    openStore();
    tunora::test::FakeRoute route;
    route.handler = [this](const HttpServerRequest& request, HttpResponder& responder) {
        return respond(request, responder);
    };
    // One prefix route takes both endpoints, and respond() tells them apart by the full path.
    server_.onPrefix("POST", u"/youtubei/v1/"_s, std::move(route));

    devuduv::ServiceConfig config;
    config.origin = server_.baseUrl().toString();
    config.apiKey = u"test-key"_s;
    config.clock = &fixedNow;
    client_ = std::make_unique<devuduv::DEVuduv>(devuduv::YTConfig(u"VISITOR"_s, u"en"_s, u"IN"_s),
                                                 devuduv::YTClient::IdUpdate(), devuduv::ClientSettings::fromLarder(),
                                                 std::move(config));
    registered_.add(*client_, u"DEVuduv"_s);
}

FakeSearchService::~FakeSearchService() = default;

Task<> FakeSearchService::respond(const HttpServerRequest& request, HttpResponder& responder) {
    // This is what goes out for a path other than the two below, or for a description that has no
    // entry in its table.
    Answer answer{.status = 404, .body = {}, .held = false};
    QString asked;
    const std::map<QString, Answer>* table = nullptr;
    if (request.path == u"/youtubei/v1/search"_s) {
        asked = describeSearch(request);
        searches_.append(asked);
        table = &answers_;
    } else if (request.path == u"/youtubei/v1/music/get_search_suggestions"_s) {
        asked = parseJson(QByteArrayView(request.body))[u"input"_s].textOr();
        suggestionInputs_.append(asked);
        table = &suggestions_;
    }
    if (table != nullptr) {
        if (const auto found = table->find(asked); found != table->end()) {
            // A copy, so a later answer() or forget() does not change a request already under way.
            answer = found->second;
        }
    }
    // Sent before the wait, so a case can learn that a held request has arrived and then release
    // it.
    Q_EMIT requested();
    // A held answer waits, polling, until the case releases it.
    QPointer<FakeSearchService> self(this);
    // The fake may be deleted during a delay, so `self` is tested before released_ is touched.
    // `asked` and `answer` live in the coroutine and stay valid.
    while (answer.held && self && !released_.contains(asked)) {
        co_await delay(std::chrono::milliseconds(5));
    }
    HttpHeaders headers;
    if (!answer.body.isEmpty()) {
        headers.add("Content-Type", "application/json; charset=UTF-8");
    }
    co_await responder.send(answer.status, std::move(headers), std::move(answer.body));
}

// The match is exact: "params:P" does not answer "params:P ctoken:T". A second call with the same
// description replaces the first.
void FakeSearchService::answer(const QString& match, const QString& json, bool held) {
    answers_[match] = Answer{.status = 200, .body = json.toUtf8(), .held = held};
}

void FakeSearchService::fail(const QString& match, int status, bool held) {
    answers_[match] = Answer{.status = status, .body = {}, .held = held};
}

void FakeSearchService::answerSuggestions(const QString& input, const QString& json, bool held) {
    suggestions_[input] = Answer{.status = 200, .body = json.toUtf8(), .held = held};
}

// The release stays in force until forget(), so it may come before the request, and later requests
// with the same description are not held either. Searches and suggestions share this list:
// releasing "ab" frees both a search and a suggestion input "ab".
void FakeSearchService::release(const QString& match) { released_.append(match); }

QString FakeSearchService::textSuggestions(const QStringList& texts) const {
    // One row per text, all in a single section; an empty list still gives the section, with no
    // rows.
    List rows;
    for (const QString& text : texts) {
        rows.append(Map{{u"searchSuggestionRenderer"_s,
                         Map{{u"navigationEndpoint"_s, Map{{u"searchEndpoint"_s, Map{{u"query"_s, text}}}}}}}});
    }
    const Map section{{u"searchSuggestionsSectionRenderer"_s, Map{{u"contents"_s, rows}}}};
    return writeJsonText(Map{{u"contents"_s, List{section}}});
}

// The stamp belongs to the client class, not to this fake, so forget() leaves it in place.
void FakeSearchService::stampConnectionError() {
    devuduv::YTClient::lastConnectionErrorTime().setValue(QDateTime::currentMSecsSinceEpoch());
}

// Leaves the store and the registered client alone. A request still held goes on waiting, as its
// answer was copied. Let a released answer go out before calling this: the waiting request looks
// at released_ only every 5 ms, and a release cleared in between is lost to it.
void FakeSearchService::forget() {
    answers_.clear();
    suggestions_.clear();
    released_.clear();
    searches_.clear();
    suggestionInputs_.clear();
    Q_EMIT requested();
}

QString FakeSearchService::fixture(const QString& member) const {
    const QByteArray text = tunora::test::readFixture(tunora::test::testData(u"devuduv/search.json"_s));
    const Value all = parseJson(QByteArrayView(text));
    return writeJsonText(all[member]);
}

QString FakeSearchService::ownFixture(const QString& name) const {
    return QString::fromUtf8(tunora::test::readFixture(tunora::test::testData(u"search/"_s + name)));
}

QString FakeSearchService::recorded(const QString& relativePath) const {
    if (!tunora::test::sharedFixturesPresent()) {
        return {};
    }
    return QString::fromUtf8(tunora::test::readFixture(tunora::test::sharedFixture(relativePath)));
}

// An empty query is left out instead of being stored as empty text, while params are always
// present: "" and "P" give {"endpoint": {"params": "P"}, "isMore": true}.
QVariant FakeSearchService::moreExtra(const QString& query, const QString& params) const {
    Map endpoint;
    if (!query.isEmpty()) {
        endpoint.insert(u"query"_s, query);
    }
    endpoint.insert(u"params"_s, params);
    return toVariant(Map{{u"endpoint"_s, endpoint}, {u"isMore"_s, true}});
}

QStringList FakeSearchService::historyKeys() const {
    QStringList keys;
    for (const auto& [key, value] : box(u"SEARCH_HISTORY"_s)->toMap()) {
        keys.append(key.toString());
    }
    return keys;
}

QString FakeSearchService::historyValue(const QString& key) const {
    return box(u"SEARCH_HISTORY"_s)->get(key).textOr();
}

void FakeSearchService::clearHistory() { tunora::test::run(box(u"SEARCH_HISTORY"_s)->clear()); }

void FakeSearchService::addHistory(const QString& query) {
    // The key is the lower-case query and the value keeps the spelling: "Foo Bar" is stored under
    // "foo bar", and adding "foo bar" afterwards overwrites that entry instead of making a second
    // one.
    tunora::test::run(box(u"SEARCH_HISTORY"_s)->put(query.toLower(), query));
}

void FakeSearchService::setHistorySetting(const QVariant& value) {
    if (!value.isValid()) {
        // Removing the key is not the same as storing false: a reader then finds no value and
        // falls to its own default. Here "SEARCH_HISTORY" is a key in the settings box, not the
        // box of that name.
        tunora::test::run(box(u"SETTINGS"_s)->remove(u"SEARCH_HISTORY"_s));
    } else {
        tunora::test::run(box(u"SETTINGS"_s)->put(u"SEARCH_HISTORY"_s, value.toBool()));
    }
}

// ---- ActionRecorder ---------------------------------------------------------

QString ActionRecorder::lastExtra() const {
    // The test for empty is needed because back() must not be called on an empty list; without a
    // push the result is the JSON of an empty Value.
    return FakeActions::pushed.empty() ? writeJsonText(Value()) : writeJsonText(FakeActions::pushed.back().second);
}

namespace {

// An item without the key still adds a text, so positions in the result match those of the
// recorded items.
QStringList textsOf(const std::vector<Map>& items, const QString& key) {
    QStringList texts;
    for (const Map& item : items) {
        texts.append(item.value(key).textOr());
    }
    return texts;
}

}  // namespace

// The qualified name picks the record in the base class, which the method of the same name here
// would otherwise hide.
QStringList ActionRecorder::played() const { return textsOf(FakeActions::played, u"videoId"_s); }
QStringList ActionRecorder::songWindows() const { return textsOf(FakeActions::songWindows, u"videoId"_s); }
QStringList ActionRecorder::playlistWindows() const { return textsOf(FakeActions::playlistWindows, u"title"_s); }
QStringList ActionRecorder::pushed() const {
    QStringList locations;
    for (const auto& [location, extra] : FakeActions::pushed) {
        locations.append(location);
    }
    return locations;
}

// The record is made before the signal, so a binding that reads again on recorded() sees the new
// entry. The overrides below keep the same order.
void ActionRecorder::playSong(Map song) {
    FakeActions::playSong(std::move(song));
    Q_EMIT recorded();
}

void ActionRecorder::push(const QString& location, Value extra) {
    FakeActions::push(location, std::move(extra));
    Q_EMIT recorded();
}

void ActionRecorder::openSongWindow(Map item) {
    FakeActions::openSongWindow(std::move(item));
    Q_EMIT recorded();
}

void ActionRecorder::openPlaylistWindow(Map item) {
    FakeActions::openPlaylistWindow(std::move(item));
    Q_EMIT recorded();
}

}  // namespace tunora::app::test
