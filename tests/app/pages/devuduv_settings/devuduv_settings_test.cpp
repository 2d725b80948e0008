// The music-service settings page's holder against a real settings service,
// real boxes and a client over a loopback fake: what it shows from an empty
// store, what each setter stores, the changes it follows until it is
// closed, and the personalised-content flow, also when the service is slow
// or refuses.
#include "app/pages/devuduv_settings/devuduv_cubit.h"
#include "app/registry/service_locator.h"
#include "devuduv/devuduv.h"
#include "larder/larder.h"
#include "services/settings/name_value_tables.h"
#include "services/settings/settings_manager.h"
#include "support/event_loop.h"
#include "support/fake_http_server.h"
#include "support/temp_dir.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>

using namespace std::chrono_literals;
using namespace Qt::Literals::StringLiterals;

namespace tunora::app {
namespace {

// Runs the settings page's holder over a real box in a temporary folder, a real settings manager
// and a client that talks to a loopback server. Setters write to the box, and the holder follows
// changes made there until it is closed. Switching personalised content makes the client read the
// home page, take a new visitor id from its script and pass it to a callback that stores it; a
// successful flow signals its end only after that. homePage can delay the reply and storeDelay_
// the write, which opens gaps for checks. The services must be registered before a holder is
// built.
test::FakeRoute homePage(const char* visitor, std::chrono::milliseconds delay = 0ms) {
    test::FakeRoute route;
    route.headers.add("Content-Type", "text/html; charset=utf-8");
    route.body = QByteArray("<html><script>ytcfg.set({\"VISITOR_DATA\": \"") + visitor + "\"});</script></html>";
    route.delay = delay;
    return route;
}

// The program's visitor-id callback stores the id; this one does so after
// `wait`, as a slow disk would.
Task<> storeLater(std::shared_ptr<larder::Box> box, QString visitorId, std::chrono::milliseconds wait) {
    if (wait.count() > 0) {
        co_await delay(wait);
    }
    // The coroutine has its own reference to the box, so the box outlives the wait even if the
    // fixture lets go of it.
    co_await box->put(u"VISITOR_ID"_s, Value(visitorId));
}

class MusicServiceSettings : public testing::Test {
  protected:
    void SetUp() override {
        // The store needs its folder before a box can be opened, and the box is open before the
        // client and the settings manager are built on top of it.
        larder::Larder().init(dir_.path());
        box_ = test::run(larder::Larder().openBox(u"SETTINGS"_s));
        devuduv::ServiceConfig config = devuduv::ServiceConfig::fromBuild();
        config.origin = service_.baseUrl().toString(QUrl::StripTrailingSlash);
        config.apiKey = u"test-key"_s;
        client_ = std::make_shared<devuduv::DEVuduv>(
            devuduv::YTConfig(u"OLD"_s, u"en"_s, u"IN"_s),
            [this](const QString& id) {
                // Recorded on arrival, before the write begins, so a test can tell "the id came"
                // from "the id is stored".
                ids_.append(id);
                detach(storeLater(box_, id, storeDelay_), "storing the visitor id");
            },
            devuduv::ClientSettings::fromLarder(), std::move(config));
        settings_ = std::make_shared<services::SettingsManager>();
        sl().registerSingleton(settings_, u"SettingsManager"_s);
        sl().registerSingleton(client_, u"DEVuduv"_s);
    }
    void TearDown() override {
        // The services are let go first, then pending events run, and only then is the box closed,
        // so that leftover work does not meet a closed box.
        sl().clear();
        settings_.reset();
        client_.reset();
        test::drainEvents();
        test::run(box_->close());
    }

    test::TempDir dir_;
    test::FakeHttpServer service_;
    std::shared_ptr<larder::Box> box_;
    std::shared_ptr<devuduv::DEVuduv> client_;
    std::shared_ptr<services::SettingsManager> settings_;
    QStringList ids_;
    // Read when the callback runs, so a test may set it after SetUp has built the client.
    std::chrono::milliseconds storeDelay_ = 0ms;
};

// Finds a row by its stored code, such as DE, and not by the name shown. Returns -1 when the table
// lacks the code.
int rowOf(const List& table, const QString& value) {
    for (qsizetype i = 0; i < table.size(); ++i) {
        if (table.at(i)[u"value"_s] == Value(value)) {
            return int(i);
        }
    }
    return -1;
}

TEST_F(MusicServiceSettings, AnEmptyStoreShowsTheDefaults) {
    DEVuduvCubit holder;
    ASSERT_EQ(holder.state(), PageCubit::State::Success);
    EXPECT_EQ(holder.locations().size(), 110);
    EXPECT_EQ(holder.languages().size(), 83);
    EXPECT_EQ(holder.audioQualities(), (QStringList{u"HIGH"_s, u"LOW"_s}));
    EXPECT_EQ(holder.location(), rowOf(services::countries(), u"IN"_s));
    EXPECT_EQ(holder.language(), rowOf(services::languages(), u"en-IN"_s));
    EXPECT_FALSE(holder.translateLyrics());
    EXPECT_TRUE(holder.personalisedContent());
    EXPECT_TRUE(holder.autofetchSongs());
    for (const QString& name : holder.locations() + holder.languages()) {
        // The names must carry no blanks at either end.
        EXPECT_EQ(name, name.trimmed());
    }
}

TEST_F(MusicServiceSettings, EachChoiceIsStoredAndShown) {
    DEVuduvCubit holder;
    // The setter takes a position in the table, while the box keeps the code: the row of DE is
    // stored as "DE" and shown as "Germany".
    holder.setLocation(rowOf(services::countries(), u"DE"_s));
    test::drainEvents();
    EXPECT_EQ(box_->get(u"LOCATION"_s), Value(u"DE"_s));
    EXPECT_EQ(holder.locations().at(holder.location()), u"Germany"_s);

    holder.setDownloadQuality(1);
    test::drainEvents();
    // Unlike the location, the quality is stored as the position itself; 1 is LOW in the list
    // HIGH, LOW.
    EXPECT_EQ(box_->get(u"DOWNLOAD_QUALITY"_s), Value(1));
    EXPECT_EQ(holder.downloadQuality(), 1);
    EXPECT_EQ(holder.streamingQuality(), 0) << "streaming is left as it was";

    test::run(holder.translateLyricsTask(true));
    test::drainEvents();
    EXPECT_EQ(box_->get(u"TRANSLATE_LYRICS"_s), Value(true));
    EXPECT_TRUE(holder.translateLyrics());

    holder.setAutofetchSongs(false);
    EXPECT_FALSE(holder.autofetchSongs());

    // Positions outside a table do nothing.
    holder.setLocation(500);
    holder.setLanguage(-1);
    // There are two qualities, at 0 and 1, so 2 is the first position past the end.
    holder.setStreamingQuality(2);
    test::drainEvents();
    EXPECT_EQ(box_->get(u"LOCATION"_s), Value(u"DE"_s));
    EXPECT_EQ(holder.streamingQuality(), 0);
}

TEST_F(MusicServiceSettings, ChangesMadeElsewhereReachThePageUntilItCloses) {
    DEVuduvCubit holder;
    QSignalSpy published(&holder, &PageCubit::published);
    // Written straight to the box, past the holder, which can learn of it only by following the
    // store.
    test::run(box_->put(u"TRANSLATE_LYRICS"_s, Value(true)));
    ASSERT_TRUE(test::runUntil([&] { return holder.translateLyrics(); }));
    holder.close();
    // Counted after close(), so the comparison covers only what the two later changes might
    // publish.
    const qsizetype before = published.size();
    test::run(box_->put(u"TRANSLATE_LYRICS"_s, Value(false)));
    settings_->setAutofetchSongs(false);
    test::drainEvents();
    EXPECT_EQ(published.size(), before);
    // The box now holds false, but the closed holder keeps the last value it showed.
    EXPECT_TRUE(holder.translateLyrics());
}

TEST_F(MusicServiceSettings, PersonalisedContentWaitsForTheNewVisitorId) {
    // The 200 ms delay keeps the reset running long enough to look at it halfway.
    service_.on("GET", u"/"_s, homePage("NEW", 200ms));
    DEVuduvCubit holder;
    QSignalSpy done(&holder, &DEVuduvCubit::personalisedContentDone);
    holder.setPersonalisedContent(false);
    // The switch itself is stored before the new id arrives; only the end of the flow waits for
    // the id.
    ASSERT_TRUE(test::runUntil([&] { return box_->get(u"PERSONALISED_CONTENT"_s) == Value(false); }));
    EXPECT_TRUE(holder.resetting());
    EXPECT_TRUE(done.isEmpty()) << "done before the id came";
    // A second switch while the reset runs starts no second reset.
    holder.setPersonalisedContent(true);
    ASSERT_TRUE(test::runUntil([&] { return done.size() == 1; }, 5s));
    test::drainEvents();
    EXPECT_EQ(done.size(), 1);
    EXPECT_FALSE(holder.resetting());
    EXPECT_EQ(ids_, QStringList{u"NEW"_s});
    EXPECT_EQ(service_.requestsTo(u"/"_s).size(), 1u);
    // The second switch was dropped altogether: it neither sent a request nor changed the value
    // back to true.
    EXPECT_FALSE(holder.personalisedContent());
}

TEST_F(MusicServiceSettings, TheFlowEndsOnlyOnceTheNewIdIsStored) {
    service_.on("GET", u"/"_s, homePage("NEW", 100ms));
    // The id arrives after about 100 ms and its write takes 300 ms more. The checks between the
    // two waits fall into that gap.
    storeDelay_ = 300ms;
    DEVuduvCubit holder;
    QSignalSpy done(&holder, &DEVuduvCubit::personalisedContentDone);
    Value storedAtDone;
    // Starts as true, so the later check passes only if the handler ran and saw the reset
    // finished.
    bool resettingAtDone = true;
    QObject::connect(&holder, &DEVuduvCubit::personalisedContentDone, [&] {
        // Read inside the signal's handler, because a look afterwards could not tell whether the
        // id was stored before the signal or just after it.
        storedAtDone = box_->get(u"VISITOR_ID"_s);
        resettingAtDone = holder.resetting();
    });
    holder.setPersonalisedContent(false);
    ASSERT_TRUE(test::runUntil([&] { return !ids_.isEmpty(); }, 5s));
    EXPECT_TRUE(done.isEmpty()) << "done before the new id was stored";
    EXPECT_TRUE(holder.resetting());
    ASSERT_TRUE(test::runUntil([&] { return done.size() == 1; }, 5s));
    EXPECT_EQ(storedAtDone, Value(u"NEW"_s));
    EXPECT_FALSE(resettingAtDone);
    EXPECT_EQ(client_->config().visitorData(), u"NEW"_s);
}

TEST_F(MusicServiceSettings, AHolderClosedWhileTheIdIsStoredTellsNothing) {
    service_.on("GET", u"/"_s, homePage("NEW"));
    storeDelay_ = 200ms;
    DEVuduvCubit holder;
    QSignalSpy done(&holder, &DEVuduvCubit::personalisedContentDone);
    holder.setPersonalisedContent(false);
    ASSERT_TRUE(test::runUntil([&] { return !ids_.isEmpty(); }, 5s));
    holder.close();
    // The write belongs to the client's callback and not to the holder, so it completes even
    // though the holder is closed.
    ASSERT_TRUE(test::runUntil([&] { return box_->get(u"VISITOR_ID"_s) == Value(u"NEW"_s); }, 5s));
    test::drainEvents();
    EXPECT_TRUE(done.isEmpty());
}

TEST_F(MusicServiceSettings, AFailedResetEndsTheFlowAndKeepsTheValue) {
    // A header value cannot hold a line break, so this text yields no new id. The callback is
    // never called, yet the flow must still signal its end, or the page would stay in its
    // resetting state.
    service_.on("GET", u"/"_s, homePage("not a header\n"));
    DEVuduvCubit holder;
    QSignalSpy done(&holder, &DEVuduvCubit::personalisedContentDone);
    holder.setPersonalisedContent(false);
    ASSERT_TRUE(test::runUntil([&] { return done.size() == 1; }, 5s));
    EXPECT_FALSE(holder.resetting());
    EXPECT_TRUE(ids_.isEmpty());
    EXPECT_EQ(box_->get(u"PERSONALISED_CONTENT"_s), Value(false));
}

TEST_F(MusicServiceSettings, WithoutItsServicesThePageShowsAnError) {
    sl().clear();
    DEVuduvCubit holder;
    EXPECT_EQ(holder.state(), PageCubit::State::Error);
    // Without services the setters must do nothing; the null value below shows that the switch was
    // not written.
    holder.setLocation(0);
    holder.setPersonalisedContent(false);
    test::drainEvents();
    EXPECT_TRUE(box_->get(u"PERSONALISED_CONTENT"_s).isNull());
}

}  // namespace
}  // namespace tunora::app
