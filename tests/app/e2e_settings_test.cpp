// The Settings section as a user goes through it, in the real window: the
// rows in their groups, each row's page reached with go (the branch's stack
// is "/settings" and the target), the privacy switches flipped with the
// mouse and with the keyboard, the playback history deleted after the
// confirm sheet (No first), the About page, and back with Alt+Left.
//
// Screenshots of the settings, privacy, About, backup and player pages at
// 1280, 700 and 420 wide in both themes, and once in Urdu, are written into
// the folder named by TUNORA_E2E_SCREENSHOTS.
#include "e2e_kit.h"

#include "app/registry/service_locator.h"
#include "app/router/router.h"
#include "app/shell/bottom_message.h"
#include "larder/larder.h"
#include "platform/json/json.h"
#include "services/settings/name_value_tables.h"
#include "services/settings/settings_manager.h"

#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <algorithm>

using namespace std::chrono_literals;
using namespace Qt::Literals::StringLiterals;

namespace tunora::e2e {
namespace {

QStringList stackPaths() {
    QStringList paths;
    for (const app::Router::Entry& entry : app::Router::instance().entries(kSettingsBranch)) {
        paths.append(entry.path);
    }
    return paths;
}

bool settled(QQuickItem* root) {
    return test::runUntil(
        [&] {
            const QQuickItem* branch = findItem(root, u"branch3"_s);
            return branch != nullptr && !branch->property("busy").toBool();
        },
        5s);
}

// The item once it shows and has come to rest; null, with a failure, when
// it does not.
QQuickItem* shown(QQuickWindow* window, const QString& name) {
    QQuickItem* item = nullptr;
    if (!test::runUntil([&] { return (item = findItem(window->contentItem(), name)) != nullptr; }, 5s)) {
        ADD_FAILURE() << "nothing named " << name.toStdString() << " shows";
        return nullptr;
    }
    if (!settled(window->contentItem()) || !waitForRest(window, item)) {
        ADD_FAILURE() << name.toStdString() << " did not come to rest";
        return nullptr;
    }
    return item;
}

void openSettings(QQuickWindow* window) {
    QQuickItem* destination = findItem(window->contentItem(), u"rail3"_s);
    if (destination == nullptr) {
        destination = findItem(window->contentItem(), u"bar3"_s);
    }
    ASSERT_NE(destination, nullptr);
    click(window, destination);
    ASSERT_NE(shown(window, u"settingsPage"_s), nullptr);
}

// The router outlives a program: a case that follows one that left the
// Settings branch on an inner page starts from the section's own page.
void openSettingsAfresh(QQuickWindow* window) {
    app::Router::instance().go(u"/settings"_s);
    openSettings(window);
}

void back(QQuickWindow* window) {
    QTest::keyClick(window, Qt::Key_Left, Qt::AltModifier);
    ASSERT_TRUE(test::runUntil([&] { return stackPaths() == QStringList{u"/settings"_s}; }, 3s))
        << stackPaths().join(u", "_s).toStdString();
    ASSERT_NE(shown(window, u"settingsPage"_s), nullptr);
}

Value stored(const QString& box, const QString& key) { return larder::Larder().box(box)->get(key); }

TEST_F(EndToEnd, TheSettingsRowsOpenTheirPagesWithGo) {
    app::ProgramHandle program;
    QQuickWindow* window = startWindow(program);
    ASSERT_NE(window, nullptr);
    ASSERT_NO_FATAL_FAILURE(openSettings(window));
    QQuickItem* root = window->contentItem();

    // The settings page lists its rows in this order, top to bottom.
    const QStringList order = {u"settingsPlayer"_s, u"settingsServices"_s, u"settingsBackup"_s, u"settingsPrivacy"_s,
                               u"settingsAbout"_s,  u"settingsUpdate"_s,   u"settingsSupport"_s};
    qreal last = -1;
    for (const QString& name : order) {
        QQuickItem* row = findItem(root, name);
        ASSERT_NE(row, nullptr) << name.toStdString();
        const qreal y = row->mapToScene(QPointF()).y();
        EXPECT_GT(y, last) << name.toStdString();
        last = y;
    }

    struct Target {
        const char* row;
        const char* path;
        const char* page;
    };
    const Target targets[] = {
        {"settingsPlayer", "/settings/player", "playerSettingsPage"},
        {"settingsServices", "/settings/services/devuduv", "devuduvPage"},
        {"settingsBackup", "/settings/backup_storage", "backupStoragePage"},
        {"settingsPrivacy", "/settings/privacy", "privacyPage"},
        {"settingsAbout", "/settings/about", "aboutPage"},
    };
    for (const Target& t : targets) {
        SCOPED_TRACE(t.row);
        QQuickItem* row = shown(window, QString::fromUtf8(t.row));
        ASSERT_NE(row, nullptr);
        click(window, row);
        ASSERT_TRUE(test::runUntil(
            [&] {
                return stackPaths() == QStringList{u"/settings"_s, QString::fromUtf8(t.path)};
            },
            3s))
            << stackPaths().join(u", "_s).toStdString();
        if (t.page != nullptr) {
            ASSERT_NE(shown(window, QString::fromUtf8(t.page)), nullptr);
        }
        ASSERT_NO_FATAL_FAILURE(back(window));
    }

    // The About page states the build's version.
    click(window, shown(window, u"settingsAbout"_s));
    EXPECT_TRUE(waitForText(root, u"aboutVersion"_s, u"Version 1.0.0"_s));
    ASSERT_NO_FATAL_FAILURE(back(window));

    // The keyboard reaches a row and Enter opens its page.
    QQuickItem* privacy = shown(window, u"settingsPrivacy"_s);
    ASSERT_NE(privacy, nullptr);
    privacy->forceActiveFocus(Qt::TabFocusReason);
    QTest::keyClick(window, Qt::Key_Return);
    ASSERT_TRUE(test::runUntil([&] { return stackPaths().size() == 2; }, 3s));
    EXPECT_EQ(stackPaths().back(), u"/settings/privacy"_s);
    ASSERT_NO_FATAL_FAILURE(back(window));
}

TEST_F(EndToEnd, ThePrivacySwitchesAndTheHistoryDelete) {
    app::ProgramHandle program;
    QQuickWindow* window = startWindow(program);
    ASSERT_NE(window, nullptr);
    QQuickItem* root = window->contentItem();
    test::run(larder::Larder().box(u"SONG_HISTORY"_s)->put(u"v1"_s, Value(Map{{u"videoId"_s, u"v1"_s}})));
    test::run(larder::Larder().box(u"SEARCH_HISTORY"_s)->put(u"q"_s, Value(Map{{u"query"_s, u"q"_s}})));
    QStringList messages;
    QObject::connect(&app::BottomMessage::instance(), &app::BottomMessage::textChanged, window, [&] {
        const QString text = app::BottomMessage::instance().text();
        if (!text.isEmpty()) {
            messages.append(text);
        }
    });

    ASSERT_NO_FATAL_FAILURE(openSettings(window));
    click(window, shown(window, u"settingsPrivacy"_s));
    QQuickItem* playback = shown(window, u"privacyPlaybackSwitch"_s);
    QQuickItem* search = shown(window, u"privacySearchSwitch"_s);
    ASSERT_NE(playback, nullptr);
    ASSERT_NE(search, nullptr);
    // An empty store: both on.
    EXPECT_TRUE(playback->property("value").toBool());
    EXPECT_TRUE(search->property("value").toBool());
    screenshot(window, u"e2e-settings-privacy-1280"_s);

    // The mouse flips the playback switch, on its switch.
    QQuickItem* indicator = findItem(playback, u"settingSwitch"_s);
    ASSERT_NE(indicator, nullptr);
    click(window, indicator);
    ASSERT_TRUE(test::runUntil([&] { return stored(u"SETTINGS"_s, u"PLAYBACK_HISTORY"_s) == Value(false); }, 3s));
    EXPECT_TRUE(test::runUntil([&] { return !playback->property("value").toBool(); }, 3s));

    // Tab walks from the playback switch row to its delete row, then to the
    // search switch; Space flips it.
    playback->forceActiveFocus(Qt::TabFocusReason);
    QTest::keyClick(window, Qt::Key_Tab);
    QTest::keyClick(window, Qt::Key_Tab);
    ASSERT_TRUE(search->hasActiveFocus()) << "Tab did not reach the search switch";
    QTest::keyClick(window, Qt::Key_Space);
    ASSERT_TRUE(test::runUntil([&] { return stored(u"SETTINGS"_s, u"SEARCH_HISTORY"_s) == Value(false); }, 3s));
    EXPECT_TRUE(test::runUntil([&] { return !search->property("value").toBool(); }, 3s));
    // And back on with the mouse on the row itself.
    click(window, search, 0.3);
    ASSERT_TRUE(test::runUntil([&] { return stored(u"SETTINGS"_s, u"SEARCH_HISTORY"_s) == Value(true); }, 3s));

    // "Delete Playback History": No keeps it, Yes empties that box alone.
    click(window, shown(window, u"privacyDeletePlayback"_s));
    QQuickItem* cancel = shown(window, u"confirmCancel"_s);
    ASSERT_NE(cancel, nullptr);
    screenshot(window, u"e2e-settings-privacy-confirm-1280"_s);
    click(window, cancel);
    ASSERT_TRUE(test::runUntil([&] { return findItem(root, u"confirmCancel"_s) == nullptr; }, 3s));
    EXPECT_EQ(larder::Larder().box(u"SONG_HISTORY"_s)->length(), 1);
    EXPECT_TRUE(messages.isEmpty());

    click(window, shown(window, u"privacyDeletePlayback"_s));
    QQuickItem* done = shown(window, u"confirmDone"_s);
    ASSERT_NE(done, nullptr);
    click(window, done);
    ASSERT_TRUE(test::runUntil([&] { return larder::Larder().box(u"SONG_HISTORY"_s)->isEmpty(); }, 3s));
    ASSERT_TRUE(test::runUntil([&] { return !messages.isEmpty(); }, 3s));
    EXPECT_EQ(messages, QStringList{u"Playback History Deleted"_s});
    EXPECT_EQ(larder::Larder().box(u"SEARCH_HISTORY"_s)->length(), 1);
    screenshot(window, u"e2e-settings-privacy-deleted-1280"_s);
    ASSERT_NO_FATAL_FAILURE(back(window));

    // Reopened, the page shows what was stored.
    click(window, shown(window, u"settingsPrivacy"_s));
    playback = shown(window, u"privacyPlaybackSwitch"_s);
    ASSERT_NE(playback, nullptr);
    EXPECT_FALSE(playback->property("value").toBool());
}

// The music-service settings: "Germany" chosen with the keyboard in the
// country list is stored as "DE", and the next request carries it; LOW
// download quality leaves streaming as it was.
TEST_F(EndToEnd, TheCountryChosenIsSentWithTheNextRequest) {
    app::ProgramHandle program;
    QQuickWindow* window = startWindow(program);
    ASSERT_NE(window, nullptr);
    ASSERT_NO_FATAL_FAILURE(openSettings(window));
    click(window, shown(window, u"settingsServices"_s));
    QQuickItem* country = shown(window, u"devuduvCountry"_s);
    ASSERT_NE(country, nullptr);
    screenshot(window, u"e2e-settings-devuduv-1280"_s);
    country->forceActiveFocus(Qt::TabFocusReason);
    // Up moves the closed list back by one entry, as a choice: from
    // "India", the first start's country, up to "Germany".
    for (int i = 0; i < 110 && country->property("displayText").toString() != u"Germany"_s; ++i) {
        QTest::keyClick(window, Qt::Key_Up);
    }
    ASSERT_EQ(country->property("displayText").toString(), u"Germany"_s);
    ASSERT_TRUE(test::runUntil([&] { return stored(u"SETTINGS"_s, u"LOCATION"_s) == Value(u"DE"_s); }, 3s));

    QQuickItem* download = shown(window, u"devuduvDownload"_s);
    ASSERT_NE(download, nullptr);
    download->forceActiveFocus(Qt::TabFocusReason);
    QTest::keyClick(window, Qt::Key_Down);
    ASSERT_TRUE(test::runUntil([&] { return stored(u"SETTINGS"_s, u"DOWNLOAD_QUALITY"_s) == Value(1); }, 3s));
    EXPECT_EQ(download->property("displayText").toString(), u"LOW"_s);
    EXPECT_TRUE(stored(u"SETTINGS"_s, u"STREAMING_QUALITY"_s).isNull()) << "streaming quality was written";

    music_.server.clearRequests();
    ASSERT_TRUE(searchFromTheRail(window, kQuery));
    ASSERT_TRUE(test::runUntil([&] { return !music_.server.requestsTo(u"/youtubei/v1/search"_s).empty(); }, 10s));
    const Value body = parseJson(QByteArrayView(music_.server.requestsTo(u"/youtubei/v1/search"_s).front().body));
    EXPECT_EQ(body[u"context"_s][u"client"_s][u"gl"_s], Value(u"DE"_s));
}

test::FakeRoute homePageWith(const char* visitorId, std::chrono::milliseconds delay) {
    return {.body = QByteArray("<html><script>ytcfg.set({\"VISITOR_DATA\": \"") + visitorId + "\"});</script></html>",
            .delay = delay};
}

// Personalised content against a slow music service: the loading dialog
// stays until the new visitor id is stored, and a tap on its barrier closes
// that dialog alone, never the page under it.
TEST_F(EndToEnd, PersonalisedContentKeepsItsDialogUntilTheNewIdIsStored) {
    app::ProgramHandle program;
    QQuickWindow* window = startWindow(program);
    ASSERT_NE(window, nullptr);
    // The first start's own request for an id has ended.
    ASSERT_TRUE(test::runUntil([&] { return stored(u"SETTINGS"_s, u"VISITOR_ID"_s).isText(); }, 10s));
    ASSERT_NO_FATAL_FAILURE(openSettingsAfresh(window));
    click(window, shown(window, u"settingsServices"_s));
    QQuickItem* page = shown(window, u"devuduvPage"_s);
    QQuickItem* tile = shown(window, u"devuduvPersonalised"_s);
    ASSERT_NE(page, nullptr);
    ASSERT_NE(tile, nullptr);
    const QStringList onThePage = {u"/settings"_s, u"/settings/services/devuduv"_s};
    ASSERT_EQ(stackPaths(), onThePage);
    // The dialog, held weakly: it destroys itself once closed.
    const auto loadingDialog = [&] { return QPointer<QObject>(page->property("loading").value<QObject*>()); };

    // Slow enough for the looks and the tap below, on a busy machine too.
    music_.server.on("GET", u"/"_s, homePageWith("FIRSTRESET", 3000ms));
    click(window, findItem(tile, u"settingSwitch"_s));
    QPointer<QObject> dialog;
    ASSERT_TRUE(test::runUntil([&] { return (dialog = loadingDialog()) && dialog->property("opened").toBool(); }, 3s));
    EXPECT_FALSE(tile->isEnabled()) << "the switch takes a second reset while one runs";
    screenshot(window, u"e2e-settings-devuduv-loading-1280"_s);
    // A tap on the barrier, away from the dialog, closes the dialog only.
    QTest::mouseClick(window, Qt::LeftButton, {}, QPoint(window->width() - 40, window->height() - 40));
    ASSERT_TRUE(test::runUntil([&] { return dialog.isNull(); }, 3s));
    test::runUntil([] { return false; }, 300ms);
    EXPECT_EQ(stackPaths(), onThePage);
    EXPECT_NE(findItem(window->contentItem(), u"devuduvPage"_s), nullptr);
    // The reset still ends, stores its id and frees the switch.
    ASSERT_TRUE(test::runUntil([&] { return stored(u"SETTINGS"_s, u"VISITOR_ID"_s) == Value(u"FIRSTRESET"_s); }, 10s));
    ASSERT_TRUE(test::runUntil([&] { return tile->isEnabled(); }, 3s));
    EXPECT_EQ(stored(u"SETTINGS"_s, u"PERSONALISED_CONTENT"_s), Value(false));
    EXPECT_EQ(stackPaths(), onThePage);

    // Left alone, the dialog goes only once the new id is in the store.
    music_.server.on("GET", u"/"_s, homePageWith("SECONDRESET", 1000ms));
    click(window, findItem(tile, u"settingSwitch"_s));
    ASSERT_TRUE(test::runUntil([&] { return (dialog = loadingDialog()) && dialog->property("opened").toBool(); }, 3s));
    ASSERT_TRUE(test::runUntil([&] { return dialog.isNull() || !dialog->property("opened").toBool(); }, 10s));
    EXPECT_EQ(stored(u"SETTINGS"_s, u"VISITOR_ID"_s), Value(u"SECONDRESET"_s));
    EXPECT_EQ(stored(u"SETTINGS"_s, u"PERSONALISED_CONTENT"_s), Value(true));
    EXPECT_EQ(stackPaths(), onThePage);
}

// Moves the language list with the arrow key, one choice per press, until
// it shows `name`; false when it never does.
bool chooseLanguage(QQuickWindow* window, const QString& name, Qt::Key key) {
    for (int i = 0; i < 83; ++i) {
        QQuickItem* list = findItem(window->contentItem(), u"devuduvLanguage"_s);
        if (list == nullptr) {
            return false;
        }
        if (list->property("displayText").toString() == name) {
            return true;
        }
        if (!list->hasActiveFocus()) {
            list->forceActiveFocus(Qt::TabFocusReason);
        }
        QTest::keyClick(window, key);
    }
    return false;
}

// A language chosen on the music-service settings page switches the
// window's texts at once (the rail's label, the page's own rows); Urdu
// also mirrors the window, the rail moving to the right.
TEST_F(EndToEnd, TheLanguageChosenRelocalisesTheWindowAtOnce) {
    app::ProgramHandle program;
    QQuickWindow* window = startWindow(program);
    ASSERT_NE(window, nullptr);
    QQuickItem* root = window->contentItem();
    ASSERT_NO_FATAL_FAILURE(openSettingsAfresh(window));
    click(window, shown(window, u"settingsServices"_s));
    ASSERT_NE(shown(window, u"devuduvLanguage"_s), nullptr);
    // The rail's destinations are made anew with each language: looked up
    // each time.
    const auto rail = [root] { return findItem(root, u"rail3"_s); };
    const auto railX = [&] { return rail() == nullptr ? -1.0 : rail()->mapToScene(QPointF()).x(); };
    ASSERT_TRUE(showsText(rail(), u"Settings"_s));
    const qreal leftToRightX = railX();
    ASSERT_LT(leftToRightX, window->width() / 2.0);

    // From "English (India)" down to Spanish.
    ASSERT_TRUE(chooseLanguage(window, u"Español (España)"_s, Qt::Key_Down));
    ASSERT_TRUE(test::runUntil([&] { return stored(u"SETTINGS"_s, u"LANGUAGE"_s) == Value(u"es"_s); }, 3s));
    EXPECT_TRUE(test::runUntil([&] { return showsText(rail(), u"Configuraciones"_s); }, 3s));
    EXPECT_TRUE(showsText(shown(window, u"devuduvPage"_s), u"Idioma"_s));
    EXPECT_EQ(railX(), leftToRightX) << "Spanish reads left to right";
    EXPECT_EQ(stackPaths(), (QStringList{u"/settings"_s, u"/settings/services/devuduv"_s}));

    // On to Urdu: right to left, the rail on the right.
    ASSERT_TRUE(chooseLanguage(window, u"اردو"_s, Qt::Key_Down));
    ASSERT_TRUE(test::runUntil([&] { return stored(u"SETTINGS"_s, u"LANGUAGE"_s) == Value(u"ur"_s); }, 3s));
    EXPECT_TRUE(test::runUntil([&] { return showsText(rail(), u"ترتیبات"_s); }, 3s));
    EXPECT_TRUE(test::runUntil([&] { return railX() > window->width() / 2.0; }, 3s));
    test::runUntil([] { return false; }, 300ms);
    screenshot(window, u"e2e-settings-devuduv-urdu-1280"_s);

    // And back to English, left to right again.
    ASSERT_TRUE(chooseLanguage(window, u"English (India)"_s, Qt::Key_Up));
    EXPECT_TRUE(test::runUntil([&] { return showsText(rail(), u"Settings"_s); }, 3s));
    EXPECT_TRUE(test::runUntil([&] { return railX() == leftToRightX; }, 3s));
}

// Screenshots: every page of the section at three widths and in both
// themes, then the settings page once more in Urdu.
TEST_F(EndToEnd, TheSettingsPagesAtEveryWidthAndTheme) {
    app::ProgramHandle program;
    QQuickWindow* window = startWindow(program);
    ASSERT_NE(window, nullptr);
    for (const bool dark : {false, true}) {
        setDarkPlatform(dark);
        for (const int width : {1280, 700, 420}) {
            window->resize(width, 800);
            for (const SectionPage& p : kSettingsPages) {
                app::Router::instance().go(QString::fromUtf8(p.path));
                ASSERT_NE(shown(window, QString::fromUtf8(p.page)), nullptr) << p.path;
                test::runUntil([] { return false; }, 200ms);
                screenshot(window, u"e2e-settings-%1-%2-%3"_s.arg(QString::fromUtf8(p.name))
                                       .arg(width)
                                       .arg(dark ? u"dark"_s : u"light"_s));
            }
        }
    }
    setDarkPlatform(false);
    window->resize(1280, 800);
    // The backup's part selector, ticked with a click, closed with Escape.
    app::Router::instance().go(u"/settings/backup_storage"_s);
    click(window, shown(window, u"backupRow"_s));
    QQuickItem* part = shown(window, u"backupPart3"_s);
    ASSERT_NE(part, nullptr);
    click(window, part);
    EXPECT_TRUE(test::runUntil([&] { return part->property("checked").toBool(); }, 3s));
    screenshot(window, u"e2e-settings-backup-selector-1280"_s);
    QTest::keyClick(window, Qt::Key_Escape);
    EXPECT_TRUE(test::runUntil([&] { return findItem(window->contentItem(), u"backupSelector"_s) == nullptr; }, 3s));
    auto& settings = app::sl().get<services::SettingsManager>();
    for (const Value& row : services::languages()) {
        if (row[u"value"_s] == Value(u"ur"_s)) {
            settings.setLanguage(row.toMap());
        }
    }
    for (const char* path : {"/settings", "/settings/privacy"}) {
        app::Router::instance().go(QString::fromUtf8(path));
        test::runUntil([] { return false; }, 500ms);
        screenshot(window, u"e2e-settings-urdu-"_s + QString::fromUtf8(path).section(u'/', -1));
    }
    for (const Value& row : services::languages()) {
        if (row[u"value"_s] == Value(u"en-IN"_s)) {
            settings.setLanguage(row.toMap());
        }
    }
}

}  // namespace
}  // namespace tunora::e2e
