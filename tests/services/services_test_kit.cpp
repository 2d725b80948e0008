/*
 * Drives asynchronous store calls to completion on the spot, so a test body can read as
 * straight-line code. SetUp fills the box map before the test runs, and box and reopen look names
 * up in it. Replies registered through answer reach the client from makeClient because both use
 * the same loopback server.
 */
#include "services_test_kit.h"

#include "platform/json/json.h"
#include "support/event_loop.h"

namespace tunora::services::test {

using namespace Qt::Literals::StringLiterals;

Value json(const char* text) { return parseJson(QByteArrayView(text)); }

Value playlistPage(const char* title) {
    Value page = json(R"({"contents": {"twoColumnBrowseResultsRenderer": {"tabs": [{"tabRenderer":
        {"content": {"sectionListRenderer": {"contents": [{"musicResponsiveHeaderRenderer": {
            "title": {"runs": [{"text": "TITLE"}]},
            "subtitle": {"runs": [{"text": "Playlist"}]}}}]}}}}]}}})");
    // The title goes into the JSON text unescaped, so a quote or backslash in it must already be
    // escaped. The match is case-sensitive, which leaves the "title" keys alone.
    return parseJson(writeJsonText(page).replace(u"TITLE"_s, QString::fromUtf8(title)));
}

void ServicesTest::SetUp() {
    larder::Larder().init(dir_.path());
    for (const QString& name : {u"SETTINGS"_s, u"LIBRARY"_s, u"SONG_HISTORY"_s}) {
        boxes_[name] = tunora::test::run(larder::Larder().openBox(name));
    }
    // This value is static and outlives a test, so an error time left by an earlier one is cleared
    // here.
    devuduv::YTClient::lastConnectionErrorTime().setValue(0);
}

void ServicesTest::TearDown() {
    for (auto& [name, opened] : boxes_) {
        tunora::test::run(opened->close());
    }
}

// A name that SetUp did not open throws std::out_of_range.
larder::Box& ServicesTest::box(const QString& name) { return *boxes_.at(name); }

larder::Box& ServicesTest::reopen(const QString& name) {
    // Held by reference so that the assignment below replaces the map's entry; use the returned
    // box afterwards, not an earlier reference.
    std::shared_ptr<larder::Box>& opened = boxes_.at(name);
    tunora::test::run(opened->close());
    opened = tunora::test::run(larder::Larder().openBox(name));
    return *opened;
}

std::unique_ptr<devuduv::DEVuduv> ServicesTest::makeClient() {
    devuduv::ServiceConfig config;
    config.origin = service.baseUrl().toString();
    config.apiKey = u"test-key"_s;
    // A fixed clock keeps date-dependent requests the same on every run.
    config.clock = [] { return QDateTime(QDate(2024, 3, 5), QTime(12, 0)); };
    return std::make_unique<devuduv::DEVuduv>(
        devuduv::YTConfig(u"VISITOR"_s, u"en"_s, u"IN"_s), devuduv::YTClient::IdUpdate{},
        devuduv::ClientSettings::fromLarder(), std::move(config));
}

tunora::test::FakeRoute& ServicesTest::answer(const QString& endpoint, const Value& body,
                                              int status) {
    HttpHeaders headers;
    headers.add("Content-Type", "application/json; charset=UTF-8");
    return service.on(
        "POST", u"/youtubei/v1/"_s + endpoint,
        tunora::test::FakeRoute{.status = status, .headers = headers, .body = writeJson(body)});
}

// The listener captures this, so the notifier must outlive the counter.
NotificationCount::NotificationCount(ChangeNotifier& notifier)
    : notifier_(notifier), token_(notifier.addListener([this] { ++count_; })) {}

NotificationCount::~NotificationCount() { notifier_.removeListener(token_); }

}  // namespace tunora::services::test

namespace tunora {

// A value that writeJson rejects with Error prints as its type name in angle brackets.
void PrintTo(const Value& value, std::ostream* os) {
    try {
        *os << writeJson(value).toStdString();
    } catch (const Error&) {
        *os << "<" << value.typeName().toStdString() << ">";
    }
}

void PrintTo(const Map& map, std::ostream* os) { PrintTo(Value(map), os); }

}  // namespace tunora
