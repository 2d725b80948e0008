// The lyrics panel's state: which line is current at a position, what a
// lookup against a loopback LRCLIB shows and reports (synced, plain, the
// search's stand-in, a failure, a song without a title), that only the
// newest of two lookups reports, and when the display is held awake.

#include "app/pages/now_playing/lyrics_box_cubit.h"
#include "app/registry/service_locator.h"
#include "app/views/value_variant.h"
#include "platform/async/task.h"
#include "platform/json/json.h"
#include "platform/share/wake_lock.h"
#include "services/lyrics/lyrics_service.h"

#include "playback_rig.h"
#include "support/event_loop.h"
#include "support/fake_http_server.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>

namespace tunora::app {
namespace {

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;
using test::PlaybackRig;
using tunora::test::drainEvents;
using tunora::test::runUntil;

template <typename T>
std::shared_ptr<T> unowned(T& object) {
    return std::shared_ptr<T>(&object, [](T*) {});
}

TEST(LyricLine, IsTheLastLineNotAfterThePosition) {
    const QList<std::chrono::milliseconds> lines{0ms, 5000ms, 10000ms};
    const struct {
        std::chrono::milliseconds position;
        int line;
    } cases[] = {{0ms, 0}, {4999ms, 0}, {5000ms, 1}, {9999ms, 1}, {12000ms, 2}};
    for (const auto& c : cases) {
        EXPECT_EQ(LyricsBoxCubit::lineAt(lines, c.position), c.line) << c.position.count();
    }
    EXPECT_EQ(LyricsBoxCubit::lineAt({3000ms, 6000ms}, 1000ms), 0);
    EXPECT_EQ(LyricsBoxCubit::lineAt({}, 1000ms), 0);
}

HttpHeaders jsonHeaders() {
    HttpHeaders headers;
    headers.add("Content-Type", "application/json");
    return headers;
}

// One LRCLIB search record.
QByteArray record(const QString& title, const std::optional<QString>& plain, const std::optional<QString>& synced) {
    Map map{{u"id"_s, 7},
            {u"trackName"_s, title},
            {u"artistName"_s, u"Artist"_s},
            {u"albumName"_s, u"Album"_s},
            {u"duration"_s, 100}};
    map.insert(u"plainLyrics"_s, plain ? Value(*plain) : Value());
    map.insert(u"syncedLyrics"_s, synced ? Value(*synced) : Value());
    return writeJson(Value(List{map}));
}

class LyricsBoxTest : public ::testing::Test {
  protected:
    void SetUp() override {
        LyricsBoxCubit::forgetAnswers();
        // The exact request is never made: the playback service's songs have
        // no duration. The search answers by the song's title.
        lrclib.on("GET", u"/api/search"_s,
                  tunora::test::FakeRoute{
                      .handler = [this](const HttpServerRequest& request, HttpResponder& responder) -> Task<> {
                          const QString q = request.query().queryItemValue(u"q"_s, QUrl::FullyDecoded);
                          asked.append(q);
                          ++answering;
                          struct Done {
                              int& count;
                              ~Done() { --count; }
                          } done{answering};
                          if (q.startsWith(u"Slow"_s)) {
                              while (!released) {
                                  co_await delay(5ms);
                              }
                          }
                          const auto answer = answers.find(q.section(u' ', 0, 0));
                          if (answer == answers.end()) {
                              co_await responder.send(404);
                              co_return;
                          }
                          co_await responder.send(200, jsonHeaders(), answer->second);
                      }});
        services::LrclibConfig config{lrclib.url(u"/"_s)};
        service = std::make_shared<services::LyricsService>(config);
        sl().registerSingleton(service, u"LyricsService"_s);
        sl().registerSingleton(unowned(rig.player()), u"MediaPlayer"_s);
        sl().registerSingleton<WakeLock>(unowned(lock), u"WakeLock"_s);
    }
    void TearDown() override {
        // A held answer ends before the fixture it reads goes.
        released = true;
        EXPECT_TRUE(tunora::test::runUntil([this] { return answering == 0; }));
        sl().clear();
    }

    // A song map titled `title`, video id `id`.
    QVariant song(const QString& id, const QString& title) const {
        Map map = rig.songMap(id);
        map.insert(u"title"_s, title);
        return toVariant(Value(map));
    }

    PlaybackRig rig;
    tunora::test::FakeHttpServer lrclib;
    std::map<QString, QByteArray> answers;
    QStringList asked;
    bool released = false;
    // Answers of the fake still running.
    int answering = 0;
    std::shared_ptr<services::LyricsService> service;
    FakeWakeLock lock;
};

TEST_F(LyricsBoxTest, ShowsWhatTheLookupFound) {
    answers[u"Synced"_s] =
        record(u"Synced"_s, u"plain too"_s, u"[00:10.00] third\n[00:00.00] first\n[00:05.00] second"_s);
    answers[u"Plain"_s] = record(u"Plain"_s, u"one\ntwo"_s, std::nullopt);
    // A search hit without plain lyrics gets the search's stand-in text.
    answers[u"Bare"_s] = record(u"Bare"_s, std::nullopt, std::nullopt);
    answers[u"Empty"_s] = record(u"Empty"_s, u""_s, std::nullopt);
    const struct {
        QString title;
        LyricsBoxCubit::Kind kind;
        bool found;
        QStringList lines;
        QString plain;
    } cases[] = {
        // Synced lines in time order, whatever order the text had.
        {u"Synced"_s, LyricsBoxCubit::Kind::Synced, true, {u"first"_s, u"second"_s, u"third"_s}, u"\n\n"_s},
        {u"Plain"_s, LyricsBoxCubit::Kind::Plain, true, {}, u"\none\ntwo\n"_s},
        {u"Bare"_s, LyricsBoxCubit::Kind::Empty, false, {}, u"\n\n"_s},
        {u"Empty"_s, LyricsBoxCubit::Kind::Empty, false, {}, u"\n\n"_s},
        {u"Missing"_s, LyricsBoxCubit::Kind::Failed, false, {}, u"\n\n"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title.toStdString());
        LyricsBoxCubit model;
        QSignalSpy reports(&model, &LyricsBoxCubit::lyricsLoaded);
        model.setSong(song(c.title, c.title));
        EXPECT_TRUE(model.looking());
        ASSERT_TRUE(runUntil([&] { return reports.count() > 0; }, 10s));
        EXPECT_EQ(reports.count(), 1);
        EXPECT_EQ(reports.front().front().toBool(), c.found);
        EXPECT_EQ(model.hasLyrics(), c.found);
        EXPECT_EQ(model.kind(), c.kind);
        EXPECT_EQ(model.lines(), c.lines);
        EXPECT_EQ(model.plainText(), c.plain);
        EXPECT_FALSE(model.looking());
    }
}

TEST_F(LyricsBoxTest, LooksASongUpOncePerVideoIdAndNotWithoutATitle) {
    answers[u"Plain"_s] = record(u"Plain"_s, u"words"_s, std::nullopt);
    LyricsBoxCubit model;
    QSignalSpy reports(&model, &LyricsBoxCubit::lyricsLoaded);
    model.setSong(song(u"p"_s, u"Plain"_s));
    ASSERT_TRUE(runUntil([&] { return reports.count() == 1; }, 10s));
    // The same song again (every notification of the playback service).
    model.setSong(song(u"p"_s, u"Plain"_s));
    drainEvents();
    EXPECT_EQ(asked.size(), 1);

    Map untitled = rig.songMap(u"u"_s);
    untitled.remove(u"title"_s);
    model.setSong(toVariant(Value(untitled)));
    ASSERT_EQ(reports.count(), 2);
    EXPECT_FALSE(reports.back().front().toBool());
    EXPECT_FALSE(model.hasLyrics());
    drainEvents();
    EXPECT_EQ(asked.size(), 1);
}

// A panel made again for a song (the window went narrow, then wide), or a
// song played again, shows the answer it had without a new lookup; a failed
// lookup is tried again; the oldest of more songs than are kept is asked
// again.
TEST_F(LyricsBoxTest, KeepsTheAnswersOfTheLastSongs) {
    answers[u"Plain"_s] = record(u"Plain"_s, u"words"_s, std::nullopt);
    const auto lookUp = [&](const QString& id, const QString& title) {
        LyricsBoxCubit model;
        QSignalSpy reports(&model, &LyricsBoxCubit::lyricsLoaded);
        model.setSong(song(id, title));
        // Reported on a later pass, as a lookup is.
        EXPECT_EQ(reports.count(), 0);
        EXPECT_TRUE(runUntil([&] { return reports.count() == 1; }, 10s));
        drainEvents();
        EXPECT_EQ(reports.count(), 1);
        return std::pair{reports.isEmpty() ? false : reports.front().front().toBool(), model.plainText()};
    };
    EXPECT_EQ(lookUp(u"p"_s, u"Plain"_s), std::pair(true, u"\nwords\n"_s));
    EXPECT_EQ(asked.size(), 1);
    EXPECT_EQ(lookUp(u"p"_s, u"Plain"_s), std::pair(true, u"\nwords\n"_s));
    EXPECT_EQ(asked.size(), 1) << "a kept answer was asked for again";
    // Not found (the search answers 404): asked again the next time.
    EXPECT_EQ(lookUp(u"m"_s, u"Missing"_s).first, false);
    EXPECT_EQ(lookUp(u"m"_s, u"Missing"_s).first, false);
    EXPECT_EQ(asked.size(), 3);
    // Songs enough to push "p" out.
    for (int i = 0; i < LyricsBoxCubit::kRemembered; ++i) {
        const QString id = u"other%1"_s.arg(i);
        answers[id] = record(id, u"other words"_s, std::nullopt);
        lookUp(id, id);
    }
    const qsizetype before = asked.size();
    EXPECT_EQ(lookUp(u"p"_s, u"Plain"_s), std::pair(true, u"\nwords\n"_s));
    EXPECT_EQ(asked.size(), before + 1);
}

// A title of a megabyte is looked up (and matched) by its start only.
TEST_F(LyricsBoxTest, ALongTitleIsCutBeforeTheLookup) {
    const QString title = u"Plain "_s + QString(1 << 20, u'x');
    answers[u"Plain"_s] = record(u"Plain"_s, u"words"_s, std::nullopt);
    LyricsBoxCubit model;
    QSignalSpy reports(&model, &LyricsBoxCubit::lyricsLoaded);
    model.setSong(song(u"long"_s, title));
    ASSERT_TRUE(runUntil([&] { return reports.count() == 1; }, 10s));
    EXPECT_TRUE(reports.front().front().toBool());
    ASSERT_EQ(asked.size(), 1);
    EXPECT_LE(asked.front().size(), 3 * LyricsBoxCubit::kLookupText + 2);
    EXPECT_TRUE(asked.front().startsWith(title.left(LyricsBoxCubit::kLookupText)));
}

TEST_F(LyricsBoxTest, OnlyTheNewestLookupReports) {
    answers[u"Slow"_s] = record(u"Slow"_s, u"old words"_s, std::nullopt);
    answers[u"Quick"_s] = record(u"Quick"_s, std::nullopt, u"[00:01.00] new line"_s);
    LyricsBoxCubit model;
    QSignalSpy reports(&model, &LyricsBoxCubit::lyricsLoaded);
    model.setSong(song(u"s"_s, u"Slow"_s));
    ASSERT_TRUE(runUntil([&] { return asked.size() == 1; }, 10s));
    model.setSong(song(u"q"_s, u"Quick"_s));
    ASSERT_TRUE(runUntil([&] { return reports.count() == 1; }, 10s));
    released = true;
    ASSERT_TRUE(runUntil([&] { return lrclib.requestsTo(u"/api/search"_s).size() == 2 && !model.looking(); }, 10s));
    drainEvents();
    for (int i = 0; i < 20; ++i) {
        drainEvents();
    }
    EXPECT_EQ(reports.count(), 1);
    EXPECT_EQ(model.kind(), LyricsBoxCubit::Kind::Synced);
    EXPECT_EQ(model.lines(), QStringList{u"new line"_s});
}

TEST_F(LyricsBoxTest, HoldsTheDisplayAwakeWhilePlayingWithLyrics) {
    answers[u"Plain"_s] = record(u"Plain"_s, u"words"_s, std::nullopt);
    answers[u"Slow"_s] = record(u"Slow"_s, u"words"_s, std::nullopt);
    rig.queue({u"p"_s});
    rig.setState(u"ready"_s, true);
    auto model = std::make_unique<LyricsBoxCubit>();
    QSignalSpy reports(model.get(), &LyricsBoxCubit::lyricsLoaded);
    model->setSong(song(u"p"_s, u"Plain"_s));
    EXPECT_FALSE(lock.enabled());
    ASSERT_TRUE(runUntil([&] { return reports.count() == 1; }, 10s));
    EXPECT_TRUE(lock.enabled());

    rig.setState(u"ready"_s, false);
    EXPECT_FALSE(lock.enabled());
    rig.setState(u"ready"_s, true);
    EXPECT_TRUE(lock.enabled());

    // A new song lets the display sleep at once, before its lookup ends.
    model->setSong(song(u"s"_s, u"Slow"_s));
    EXPECT_FALSE(lock.enabled());
    released = true;
    ASSERT_TRUE(runUntil([&] { return reports.count() == 2; }, 10s));
    EXPECT_TRUE(lock.enabled());

    // Closed (the narrow layout, the page gone): asleep, and it stays so.
    model->close();
    EXPECT_FALSE(lock.enabled());
    rig.setState(u"ready"_s, false);
    rig.setState(u"ready"_s, true);
    EXPECT_FALSE(lock.enabled());

    // Destroyed while holding it.
    auto other = std::make_unique<LyricsBoxCubit>();
    QSignalSpy otherReports(other.get(), &LyricsBoxCubit::lyricsLoaded);
    other->setSong(song(u"p2"_s, u"Plain"_s));
    ASSERT_TRUE(runUntil([&] { return otherReports.count() == 1; }, 10s));
    EXPECT_TRUE(lock.enabled());
    other.reset();
    EXPECT_FALSE(lock.enabled());
    EXPECT_EQ(lock.acquired, lock.released);
}

TEST_F(LyricsBoxTest, ASearchHitWithoutLyricsKeepsTheDisplayAsleep) {
    answers[u"Bare"_s] = record(u"Bare"_s, std::nullopt, std::nullopt);
    rig.queue({u"b"_s});
    rig.setState(u"ready"_s, true);
    LyricsBoxCubit model;
    QSignalSpy reports(&model, &LyricsBoxCubit::lyricsLoaded);
    model.setSong(song(u"b"_s, u"Bare"_s));
    ASSERT_TRUE(runUntil([&] { return reports.count() == 1; }, 10s));
    EXPECT_FALSE(lock.enabled());
    EXPECT_EQ(lock.acquired, 0);
}

}  // namespace
}  // namespace tunora::app
