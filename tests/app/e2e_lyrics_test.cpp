// The now-playing page's lyrics column through the real window, against a
// loopback LRCLIB: synced lines that follow the tone's position and seek
// on a tap, held in plain text (markup shown as typed, an image address
// never fetched); plain lyrics; a song LRCLIB does not know; a lookup that
// stalls. The display is held awake over the session bus while a song with
// lyrics plays: the test starts its own bus with a fake screen saver, which
// records the Inhibit and UnInhibit calls. The software scene graph unless
// TUNORA_E2E_SCENE_GRAPH is "default".
#include "e2e_kit.h"
#include "lyrics_service.h"

#include "app/registry/service_locator.h"
#include "generated/l10n/accessor_base.h"
#include "platform/json/json.h"
#include "services/media_player/media_player.h"

#include <QColor>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QProcess>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QTest>

#include <memory>

using namespace std::chrono_literals;
using namespace Qt::Literals::StringLiterals;

namespace tunora::e2e {
namespace {

// The session's screen saver, as far as the wake lock uses it.
class FakeScreenSaver : public QDBusVirtualObject {
  public:
    int inhibits = 0;
    int uninhibits = 0;
    bool held() const { return inhibits > uninhibits; }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.member() == u"Inhibit"_s) {
            ++inhibits;
            connection.send(message.createReply(QVariant::fromValue(uint(inhibits))));
            return true;
        }
        if (message.member() == u"UnInhibit"_s) {
            ++uninhibits;
            connection.send(message.createReply());
            return true;
        }
        return false;
    }
    QString introspect(const QString&) const override {
        return u"<interface name=\"org.freedesktop.ScreenSaver\">"
               "<method name=\"Inhibit\"><arg type=\"s\" direction=\"in\"/><arg type=\"s\" direction=\"in\"/>"
               "<arg type=\"u\" direction=\"out\"/></method>"
               "<method name=\"UnInhibit\"><arg type=\"u\" direction=\"in\"/></method></interface>"_s;
    }
};

HttpHeaders jsonHeaders() {
    HttpHeaders headers;
    headers.add("Content-Type", "application/json");
    return headers;
}

class Lyrics : public EndToEnd {
  protected:
    void SetUp() override {
        chooseSceneGraph();
        startBus();
        EndToEnd::SetUp();
        lrclib.on("GET", u"/api/search"_s,
                  test::FakeRoute{.handler = [this](const HttpServerRequest&, HttpResponder& responder) -> Task<> {
                      if (mode == u"stall"_s) {
                          co_await responder.untilClosed();
                          co_return;
                      }
                      if (mode == u"missing"_s) {
                          co_await responder.send(404);
                          co_return;
                      }
                      co_await responder.send(200, jsonHeaders(), answer());
                  }});
        lrclib.onPrefix("GET", u"/pixel"_s, FakeMusicService::artwork());
        app::StartupOptions startup = options();
        startup.lyricsBase = lrclib.url(u"/"_s).toString();
        window_ = startPlaying(program_, startup);
        ASSERT_NE(window_, nullptr);
    }
    void TearDown() override {
        stopPlaying(program_);
        if (bus_.state() != QProcess::NotRunning) {
            bus_.kill();
            bus_.waitForFinished();
        }
    }

    // A bus of the test's own, with the fake screen saver on it; the
    // program's session bus is this one.
    void startBus() {
        bus_.start(u"dbus-daemon"_s, {u"--session"_s, u"--nofork"_s, u"--print-address=1"_s});
        ASSERT_TRUE(bus_.waitForStarted()) << "dbus-daemon does not start";
        ASSERT_TRUE(bus_.waitForReadyRead(10000));
        const QByteArray address = bus_.readLine().trimmed();
        ASSERT_FALSE(address.isEmpty());
        qputenv("DBUS_SESSION_BUS_ADDRESS", address);
        QDBusConnection fake = QDBusConnection::connectToBus(QString::fromUtf8(address), u"fakeScreenSaver"_s);
        ASSERT_TRUE(fake.isConnected());
        ASSERT_TRUE(fake.registerVirtualObject(u"/org/freedesktop/ScreenSaver"_s, &screenSaver));
        ASSERT_TRUE(fake.registerService(u"org.freedesktop.ScreenSaver"_s));
    }

    // The answer of the current mode: the song's synced lines every two
    // seconds (one of them markup), or plain lyrics only.
    QByteArray answer() const {
        if (mode == u"plain"_s) {
            return writeJson(Value(List{test::lyricsRecord(kTitle, u"Loopback"_s, 120,
                                                           u"First plain line\nSecond plain line <b>bold</b>"_s, {})}));
        }
        const QString synced = test::lrcLines(40, 2, [this](int i) {
            return i == 3 ? u"<img src=\"%1\"> <b>Line 3</b>"_s.arg(lrclib.url(u"/pixel.png"_s).toString())
                          : u"Line %1"_s.arg(i);
        });
        return writeJson(Value(List{test::lyricsRecord(kTitle, u"Loopback"_s, 120, u"plain"_s, synced)}));
    }

    QQuickItem* root() const { return window_->contentItem(); }
    QQuickItem* item(const QString& name) const { return findItem(root(), name); }
    void resize(int width, int height = 800) { resizeAndSettle(window_, width, height); }
    // Another song made current (not playable: only the lyrics matter).
    void changeSong(const QString& videoId, const QString& title) {
        auto& player = app::sl().get<services::MediaPlayer>();
        Map song = player.currentSongNotifier.value()->extras.toMap().deepCopy();
        song.insert(u"videoId"_s, videoId);
        song.insert(u"title"_s, title);
        detach(player.playSong(song));
        ASSERT_TRUE(waitForText(root(), u"nowPlayingTitle"_s, title));
    }

    // The row of line `index` once it is on screen and the list has come
    // to rest (neither the user's movement nor its own glide), so that a
    // click lands where the row was measured; null until then.
    QQuickItem* restingLine(QQuickItem* list, int index) const {
        QQuickItem* line = item(u"lyricLine%1"_s.arg(index));
        const auto* glide = list->property("glide").value<QObject*>();
        if (line == nullptr || list->property("moving").toBool() || (glide && glide->property("running").toBool())) {
            return nullptr;
        }
        const QRectF rect = sceneRectOf(line);
        const QRectF shown = sceneRectOf(list);
        return rect.top() >= shown.top() && rect.bottom() <= shown.bottom() ? line : nullptr;
    }
    std::string describeLine(QQuickItem* list, int index) const {
        QQuickItem* line = item(u"lyricLine%1"_s.arg(index));
        const auto* glide = list->property("glide").value<QObject*>();
        QString text = u"line %1: "_s.arg(index);
        if (line == nullptr) {
            text += u"no row"_s;
        } else {
            const QRectF rect = sceneRectOf(line);
            const QRectF shown = sceneRectOf(list);
            text += u"rows %1..%2 in a list of %3..%4"_s.arg(rect.top())
                        .arg(rect.bottom())
                        .arg(shown.top())
                        .arg(shown.bottom());
        }
        text += u", current %1, moving %2, gliding %3, contentY %4"_s.arg(list->property("current").toInt())
                    .arg(list->property("moving").toBool())
                    .arg(glide && glide->property("running").toBool())
                    .arg(list->property("contentY").toReal());
        return text.toStdString();
    }

    void checkSynced();
    void checkWakeLock();
    void checkOtherAnswers();

    FakeScreenSaver screenSaver;
    QProcess bus_;
    test::FakeHttpServer lrclib;
    QString mode = u"synced"_s;
    app::ProgramHandle program_;
    QQuickWindow* window_ = nullptr;
};

TEST_F(Lyrics, TheLyricsColumnThroughTheWindow) {
    ASSERT_TRUE(openNowPlaying(window_));
    {
        SCOPED_TRACE("synced lyrics");
        checkSynced();
    }
    {
        SCOPED_TRACE("the wake lock");
        checkWakeLock();
    }
    {
        SCOPED_TRACE("plain, missing and stalled lyrics");
        checkOtherAnswers();
    }
    EXPECT_TRUE(lrclib.requestsTo(u"/pixel.png"_s).empty()) << "a lyric's image address was fetched";
}

void Lyrics::checkSynced() {
    QQuickItem* list = nullptr;
    ASSERT_TRUE(test::runUntil([&] { return (list = item(u"syncedLyrics"_s)) != nullptr; }, 20s))
        << "the synced lyrics do not show";
    auto& player = app::sl().get<services::MediaPlayer>();
    // The current line follows the tone: past line 2 (4 s) it is the line
    // of the position.
    EXPECT_TRUE(test::runUntil(
        [&] {
            const int current = list->property("current").toInt();
            const qint64 position = player.player().position().count();
            return current >= 2 && current == int(position / 2000);
        },
        30s))
        << "the current line is " << list->property("current").toInt() << " at " << player.player().position().count()
        << " ms";

    // Markup in a line is text.
    QQuickItem* hostile = nullptr;
    ASSERT_TRUE(test::runUntil([&] { return (hostile = item(u"lyricLine3"_s)) != nullptr; }, 5s));
    bool shownAsTyped = false;
    for (QQuickItem* child : hostile->childItems()) {
        if (child->property("text").toString().startsWith(u"<img src="_s)) {
            shownAsTyped = child->property("textFormat").toInt() == 0;  // Text.PlainText
        }
    }
    EXPECT_TRUE(shownAsTyped) << "the markup line is not plain text";

    // The artwork left, the lyrics right.
    const QRectF artwork = sceneRectOf(item(u"nowPlayingArtwork"_s));
    EXPECT_LT(artwork.center().x(), sceneRectOf(list).center().x());
    screenshot(window_, sceneGraphShot(u"e2e-lyrics-synced-1280"_s));

    // A tap on a line ahead seeks the player there.
    QQuickItem* ahead = nullptr;
    const int target = list->property("current").toInt() + 2;
    ASSERT_TRUE(test::runUntil([&] { return (ahead = restingLine(list, target)) != nullptr; }, 5s))
        << describeLine(list, target);
    click(window_, ahead);
    EXPECT_TRUE(
        test::runUntil([&] { return std::abs(player.player().position().count() - target * 2000) < 1500; }, 10s))
        << "the tap did not seek to line " << target << ": " << player.player().position().count() << " ms";

    // Paused, a tap on a line makes that line the current one, not the
    // line before it.
    player.player().pause();
    QQuickItem* tapped = nullptr;
    const int pausedTarget = target + 2;
    ASSERT_TRUE(test::runUntil([&] { return (tapped = restingLine(list, pausedTarget)) != nullptr; }, 5s))
        << describeLine(list, pausedTarget);
    click(window_, tapped);
    EXPECT_TRUE(
        test::runUntil([&] { return std::abs(player.player().position().count() - pausedTarget * 2000) < 1500; }, 10s))
        << "the tap did not seek to line " << pausedTarget << ": " << player.player().position().count() << " ms";
    test::runUntil([] { return false; }, 500ms);
    EXPECT_EQ(list->property("current").toInt(), pausedTarget)
        << "paused at " << player.player().position().count() << " ms";

    // The wheel over the lines scrolls them and holds the following.
    {
        const qreal before = list->property("contentY").toReal();
        turnWheel(window_, list, -120);
        EXPECT_TRUE(test::runUntil([&] { return list->property("contentY").toReal() > before + 20; }, 3s))
            << "the wheel did not scroll the lyrics";
        EXPECT_TRUE(list->property("userScrolling").toBool());
        // Back to the current line once the wait is over.
        EXPECT_TRUE(test::runUntil([&] { return !list->property("userScrolling").toBool(); }, 5s));
    }
    player.player().play();

    // Urdu: the artwork takes the right-hand column, the lyrics the left.
    l10n::applyInterfaceLanguage(u"ur"_s);
    test::runUntil([] { return false; }, 500ms);
    list = item(u"syncedLyrics"_s);
    ASSERT_NE(list, nullptr);
    EXPECT_GT(sceneRectOf(item(u"nowPlayingArtwork"_s)).center().x(), sceneRectOf(list).center().x());
    screenshot(window_, sceneGraphShot(u"e2e-lyrics-synced-urdu-1280"_s));
    l10n::applyInterfaceLanguage(u"en"_s);
    test::runUntil([] { return false; }, 300ms);
}

void Lyrics::checkWakeLock() {
    auto& player = app::sl().get<services::MediaPlayer>();
    player.player().play();
    EXPECT_TRUE(test::runUntil([&] { return screenSaver.held(); }, 10s)) << "no inhibit while playing with lyrics";
    player.player().pause();
    EXPECT_TRUE(test::runUntil([&] { return !screenSaver.held(); }, 10s)) << "the inhibit outlives the pause";
    player.player().play();
    EXPECT_TRUE(test::runUntil([&] { return screenSaver.held(); }, 10s));
    // The narrow layout has no panel, and so no inhibit.
    resize(700);
    EXPECT_TRUE(test::runUntil([&] { return !screenSaver.held(); }, 10s)) << "the inhibit outlives the panel";
    screenshot(window_, sceneGraphShot(u"e2e-lyrics-700"_s));
    resize(420);
    screenshot(window_, sceneGraphShot(u"e2e-lyrics-420"_s));
    resize(1280);
    EXPECT_TRUE(test::runUntil([&] { return screenSaver.held(); }, 20s)) << "the wide layout's panel holds no inhibit";
    player.player().pause();
    EXPECT_TRUE(test::runUntil([&] { return !screenSaver.held(); }, 10s));
}

void Lyrics::checkOtherAnswers() {
    mode = u"plain"_s;
    changeSong(u"plainSong01"_s, u"A Plain Song"_s);
    QQuickItem* plain = nullptr;
    ASSERT_TRUE(test::runUntil([&] { return (plain = item(u"plainLyricsText"_s)) != nullptr; }, 20s))
        << "the plain lyrics do not show";
    EXPECT_EQ(plain->property("text").toString(), u"\nFirst plain line\nSecond plain line <b>bold</b>\n"_s);
    EXPECT_TRUE(plain->property("selectByMouse").toBool());
    screenshot(window_, sceneGraphShot(u"e2e-lyrics-plain-1280"_s));

    mode = u"missing"_s;
    changeSong(u"missingSong"_s, u"A Song Nobody Knows"_s);
    EXPECT_TRUE(waitForText(root(), u"nowPlayingNoLyrics"_s, u"No Lyrics"_s));
    EXPECT_EQ(item(u"plainLyricsText"_s), nullptr);

    mode = u"stall"_s;
    changeSong(u"stalledSong"_s, u"A Song That Stalls"_s);
    EXPECT_TRUE(test::runUntil([&] { return item(u"nowPlayingLyricsLoading"_s) != nullptr; }, 5s));
    test::runUntil([] { return false; }, 1s);
    EXPECT_NE(item(u"nowPlayingLyricsLoading"_s), nullptr) << "a stalled lookup does not show the ring";
    EXPECT_EQ(item(u"nowPlayingNoLyrics"_s), nullptr);
    screenshot(window_, sceneGraphShot(u"e2e-lyrics-stalled-1280"_s));
    // Another song replaces the stalled lookup.
    mode = u"missing"_s;
    changeSong(u"missingSon2"_s, u"Another Unknown Song"_s);
    EXPECT_TRUE(waitForText(root(), u"nowPlayingNoLyrics"_s, u"No Lyrics"_s));
}

}  // namespace
}  // namespace tunora::e2e
