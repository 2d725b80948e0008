#pragma once

// The kit of the end-to-end tests: the real start-up and root view in the
// test process, against loopback fakes of the music service and of the video
// service with its media host; real libmpv plays into a PCM file. Each
// e2e_*_test.cpp file adds its cases over the `EndToEnd` fixture; they share
// one executable whose main() makes the program's application object.
//
// Screenshots are written into the folder named by TUNORA_E2E_SCREENSHOTS
// (kept as the test's artefacts).

#include "app/startup/startup.h"
#include "audio_service_kit.h"
#include "music_service.h"
#include "platform/async/task.h"
#include "platform/http/byte_range.h"
#include "platform/value/value.h"
#include "support/event_loop.h"
#include "support/fake_http_server.h"
#include "support/temp_dir.h"
#include "support/test_audio.h"

#include <QPoint>
#include <QQuickWindow>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class QQuickItem;

namespace tunora::e2e {

// A media host whose transfers the case holds. Each GET of its route takes
// a turn in the order it arrives; its answer sends the first `heldAfter`
// bytes of the asked range at once, then waits for its turn to be let go and
// sends the rest at `bytesPerSecond`. A HEAD (the probe) is never held.
class HeldMedia {
  public:
    HeldMedia(QByteArray bytes, qint64 heldAfter, qint64 bytesPerSecond);
    ~HeldMedia();
    HeldMedia(const HeldMedia&) = delete;
    HeldMedia& operator=(const HeldMedia&) = delete;

    test::FakeRoute route() const;
    // Lets the oldest turn still held go on.
    void releaseOne();
    // Lets every transfer go on, those that arrive later too, until hold().
    void releaseAll();
    // Holds the transfers that arrive from now on.
    void hold();
    // GETs so far; transfers waiting for their turn now.
    int transfers() const;
    int waiting() const;

    struct State;

  private:
    std::shared_ptr<State> state_;
};

// What libmpv's PCM output wrote: the WAV header's layout and the first
// channel's samples (16- or 32-bit integers, or 32-bit floats, scaled to
// the 16-bit range).
struct Pcm {
    int channels = 0;
    int rate = 0;
    std::vector<double> samples;
};
Pcm readPcm(const QString& path);

// The frequency of the loudest stretch by its zero crossings, and its level.
struct Tone {
    double hz = 0;
    double rms = 0;
};
Tone toneOf(const Pcm& pcm);

// The warnings QML logs (binding errors, exceptions in handlers), from the
// catcher's making until it goes; one catcher at a time.
class QmlWarnings {
  public:
    QmlWarnings();
    ~QmlWarnings();
    QmlWarnings(const QmlWarnings&) = delete;
    QmlWarnings& operator=(const QmlWarnings&) = delete;

    QStringList taken() const;
};

// The first visible item of that objectName under `root` whose accept()
// holds, searching the visual tree.
QQuickItem* findItem(
    QQuickItem* root, const QString& name,
    const std::function<bool(QQuickItem*)>& accept = [](QQuickItem*) { return true; });
// Runs the loop until a visible item of that objectName shows `text`.
bool waitForText(QQuickItem* root, const QString& name, const QString& text);
QPoint centreOf(QQuickItem* item, double xFraction = 0.5);
// Runs the loop until the item has come to rest inside the window (pages
// turn and slide in); false when it did not within five seconds.
bool waitForRest(QQuickWindow* window, QQuickItem* item, double xFraction = 0.5);
// Clicks the item once it has come to rest inside the window.
void click(QQuickWindow* window, QQuickItem* item, double xFraction = 0.5);
void screenshot(QQuickWindow* window, const QString& name);
// A turn of the wheel (or a touchpad's scroll) over the item's centre, `dy`
// pixels (positive: towards the top). Each event is stamped with the time
// it is sent, as a device's are: views work out the scroll's speed from the
// stamps, and unstamped events leave a list's wheel scrolling stuck.
void turnWheel(QQuickWindow* window, QQuickItem* over, int dy, bool touchpad = false);
// Runs the loop until the item stays where it is (a new layout turns its
// pages in), with a failure added when it does not settle.
void comeToRest(QQuickItem* item);
// The settings' theme mode: dark, or light.
void setDarkTheme(bool dark);
// The user's road to search results: the rail's search destination, a click
// in the search field, the query typed, Enter. False (with the test failed)
// when a step finds nothing to act on.
bool searchFromTheRail(QQuickWindow* window, const QString& query);
// Plays the search result's song as a user does: the search destination
// (the rail's), the query typed and Enter, a click on the song row. True
// once the mini player names the song.
bool playFromSearch(QQuickWindow* window);
// Opens the now-playing page by a click on the mini player's title; true
// once the page has slid in and names the song.
bool openNowPlaying(QQuickWindow* window);
// Types the text's characters (Latin-1) as key clicks into the window.
void typeText(QQuickWindow* window, const QString& text);
qint64 fileSize(const QString& path);
// A platform palette of a dark or a light window: the program's theme
// follows it while the settings say "system".
void setDarkPlatform(bool dark);
// To the search page as a user goes there (the rail's search destination, a
// click into the field), `query` typed and Enter pressed; gives back the
// first song row of the results once it shows (nullptr, with a failure
// added, when none does).
QQuickItem* searchForSongRow(QQuickWindow* window, const QString& query);

// The Settings section's pages: route, the page's objectName, a short name
// for screenshots.
struct SectionPage {
    const char* path;
    const char* page;
    const char* name;
};
inline constexpr SectionPage kSettingsPages[] = {
    {"/settings", "settingsPage", "settings"},
    {"/settings/privacy", "privacyPage", "privacy"},
    {"/settings/about", "aboutPage", "about"},
    {"/settings/backup_storage", "backupStoragePage", "backup"},
    {"/settings/player", "playerSettingsPage", "player"},
    {"/settings/player/equalizer", "equalizerPage", "equalizer"},
    {"/settings/services/devuduv", "devuduvPage", "devuduv"},
};
// Runs the loop until the pages of branch `index` ("branch<index>") have
// stopped turning; false when they did not within five seconds.
bool branchSettled(QQuickItem* root, int index);
// The shell's branches, by their index in the navigation.
inline constexpr int kHomeBranch = 0;
inline constexpr int kSearchBranch = 1;
inline constexpr int kSavedBranch = 2;
inline constexpr int kSettingsBranch = 3;
// The first visible item under `root` whose property `name` reads `value`.
QQuickItem* findByProperty(QQuickItem* root, const char* name, const QString& value);
// The titles of the songs of the swipe rows shown (their tiles' models), in
// their order on screen.
QStringList swipeRowTitles(QQuickItem* root);
// The swipe row that shows `title`, or null.
QQuickItem* swipeRowShowing(QQuickItem* root, const QString& title);
// Drags the row to the left with the mouse, past half its action, and waits
// for its swipe to open (a failure when it does not).
void swipeOpen(QQuickWindow* window, QQuickItem* row);
// Opens the swipe of the row showing `title`, presses its Remove and waits
// for the confirm sheet (a failure when any step finds nothing).
void askRemove(QQuickWindow* window, const QString& title);
// Presses the confirm sheet's Yes or No and waits for the sheet to go.
void answerSheet(QQuickWindow* window, bool yes);

// The listeners present now on what the pages listen to, by name: each box
// that start-up opens (its change stream's subscriptions, one per listening
// listenable) and the registry's change notifiers (the library and settings
// services, the playback service and its notifiers). A page that leaves a
// listener behind shows as a higher count after it went.
std::map<std::string, std::size_t> listenerCounts();

// Closes the boxes that start-up opens, as a process's end does: a program
// started next on the same data folder reads them back from their files.
void closeStore();

// Stores `value` under `key` in the "SETTINGS" box of the program data in
// `dataFolder` before the program starts there.
void seedSettings(const QString& dataFolder, const QString& key, const Value& value);

// Every request the process sent during a case, as "METHOD address". The
// fixture fails a case in which any of them left the loopback.
class RequestRecord {
  public:
    RequestRecord();
    ~RequestRecord();
    RequestRecord(const RequestRecord&) = delete;
    RequestRecord& operator=(const RequestRecord&) = delete;
    std::vector<QUrl> urls() const;

  private:
    struct State;
    std::shared_ptr<State> state_;
};

bool isLoopback(const QUrl& url);

// The software scene graph (what a machine without a GPU gets) unless
// TUNORA_E2E_SCENE_GRAPH is "default"; chosen before a window exists.
bool onSoftwareSceneGraph();
void chooseSceneGraph();
// A screenshot's name, marked for the default scene graph's run.
QString sceneGraphShot(const QString& name);
// The item's rectangle in window coordinates.
QRectF sceneRectOf(const QQuickItem* item);
// Resizes the window, waits until it has that size and lets the layout and
// the pictures settle for a moment.
void resizeAndSettle(QQuickWindow* window, int width, int height = 800);
// Whether a shown item under `root` (itself included) reads `text`.
bool showsText(QQuickItem* root, const QString& text);
// Starts the real program with `options` into `program` and shows its
// window at `width` by 800; the window, or null with the test failed.
QQuickWindow* startShown(app::ProgramHandle& program, app::StartupOptions options, int width = 1280);
// Starts the real program with `options` into `program`, shows its window at
// 1280 by 800 and plays the song found by search; the window, or null with
// the test failed.
QQuickWindow* startPlaying(app::ProgramHandle& program, const app::StartupOptions& options);
// Pauses the playback, goes back to English and ends the program.
void stopPlaying(app::ProgramHandle& program);
// The music service's watch-next answer for kVideoId: the song itself, then
// the songs that follow it (tests/data/end_to_end/next.json).
void serveWatchNext(FakeMusicService& music);
// Appends to the queue a copy of the playing song's map under another video
// id and title (the same stream plays).
void queueSongLike(const QString& videoId, const QString& title);

class EndToEnd : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;
    app::StartupOptions options() const;
    // Starts the real program into `program` and shows its window at 1280 by
    // 800; the window, or null after a failure.
    QQuickWindow* startWindow(app::ProgramHandle& program);
    // Starts the real program into `program` at 1280 by 800 and shows the
    // search results for kQuery, typed into the search page's field and
    // submitted with Enter; its window, or null after a failure.
    QQuickWindow* startAndSearch(app::ProgramHandle& program);
    // Ends the program in `program` and closes the store (closeStore()),
    // then starts it again on the same data folder and shows its window at
    // 1280 by 800, every branch back at its root page; the window, or null
    // after a failure.
    QQuickWindow* restartWindow(app::ProgramHandle& program);

    RequestRecord requests_;

    test::TempDir home_;
    QString song_;
    QString pcm_;
    FakeMusicService music_;
    unspool::test::FakeVideoService video_;
};

// The program that all the cases of one file share: it starts once per
// process, over the fixture's fakes and folders, with the fixture's options
// as `adjust` leaves them. The program goes before the fakes it talks to; a
// file with fakes of its own makes them a base listed before this one, so
// that they are there before the start and outlive the program too.
class SharedSession : public EndToEnd {
  public:
    using Adjust = std::function<void(app::StartupOptions&)>;
    explicit SharedSession(const Adjust& adjust = {});
    void TestBody() override {}
    // Fails the case when any request so far left the loopback.
    void checkLoopback() { EndToEnd::TearDown(); }
    std::vector<QUrl> requested() const { return requests_.urls(); }
    FakeMusicService& music() { return music_; }
    // The music service fake's address, without a trailing slash.
    QString origin() const;

    app::ProgramHandle program;
};

// The shared program's window as each case begins: the light theme, 1280
// by 800, shown; null, with the test failed, when there is none.
QQuickWindow* showSharedWindow(const app::ProgramHandle& program);

// The fixture of the cases that share one `Session` (a SharedSession): the
// first case starts it, the end of the suite ends it, each case begins on
// its window as showSharedWindow() leaves it and fails when a request left
// the loopback. A subclass's SetUp() runs this one first, under
// ASSERT_NO_FATAL_FAILURE, and its TearDown() this one too.
template <class Session = SharedSession>
class SharedSessionTest : public ::testing::Test {
  protected:
    static void TearDownTestSuite() { session_.reset(); }
    void SetUp() override {
        if (!session_) {
            session_ = std::make_unique<Session>();
        }
        window_ = showSharedWindow(session_->program);
        ASSERT_NE(window_, nullptr);
        root_ = window_->contentItem();
    }
    void TearDown() override {
        if (session_) {
            session_->checkLoopback();
        }
    }

    static inline std::unique_ptr<Session> session_;
    QQuickWindow* window_ = nullptr;
    QQuickItem* root_ = nullptr;
};

}  // namespace tunora::e2e
