// What the services hand the pages instead of boxes, on a real store in a
// temporary folder: the settings kept as stored, the search history, the
// boxes of song records and the play history's deletion.
#include "devuduv/client/client.h"
#include "larder/larder.h"
#include "platform/core/error.h"
#include "services/history/add_history.h"
#include "services/history/search_history.h"
#include "services/library/song_records.h"
#include "services/settings/client_link.h"
#include "services/settings/settings_manager.h"
#include "services_test_kit.h"

#include "support/event_loop.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace tunora::services {
namespace {

using namespace Qt::Literals::StringLiterals;
using test::json;
using tunora::test::run;

class StoredFaces : public ::testing::Test {
  protected:
    void SetUp() override {
        // The store has to know its folder before any box is opened.
        larder::Larder().init(dir_.path());
        for (const QString& name : {u"SETTINGS"_s, u"SEARCH_HISTORY"_s, u"FAVOURITES"_s,
                                    u"SONG_HISTORY"_s, u"DOWNLOADS"_s}) {
            // The map keeps the boxes alive for box(). A test that closes one must put a newly
            // opened box back in its place, so that TearDown finds it open.
            boxes_[name] = run(larder::Larder().openBox(name));
        }
    }
    void TearDown() override {
        for (auto& [name, opened] : boxes_) {
            run(opened->close());
        }
    }
    larder::Box& box(const QString& name) { return *boxes_.at(name); }
    void put(const QString& name, const larder::Key& key, Value value) {
        // Followers hear of a change through the event loop. Draining it here means their counters
        // are up to date when put() returns.
        run(box(name).put(key, std::move(value)));
        tunora::test::drainEvents();
    }

    tunora::test::TempDir dir_;
    std::map<QString, std::shared_ptr<larder::Box>> boxes_;
};

// One switch of the settings: its key, its static getter and setter, and `absent`, the value it
// has when nothing fit is stored.
struct FlagCase {
    const char* key;
    bool (*get)();
    Task<> (*set)(bool);
    bool absent;
};

// GoogleTest finds this by name and prints the key for a failing parameter instead of the bytes of
// the struct.
void PrintTo(const FlagCase& c, std::ostream* os) { *os << c.key; }

class StoredFlags : public StoredFaces, public ::testing::WithParamInterface<FlagCase> {};

// Absent or of another kind, a switch reads as its default; a stored
// boolean as itself; the setter's write is complete with its task.
TEST_P(StoredFlags, ReadWhatIsStoredAndWriteAtOnce) {
    const FlagCase& c = GetParam();
    const QString key = QString::fromLatin1(c.key);
    EXPECT_EQ(c.get(), c.absent);
    put(u"SETTINGS"_s, key, Value(u"yes"_s));
    EXPECT_EQ(c.get(), c.absent) << "a text is no switch";
    // The opposite of the default is stored, because the default itself could not show whether the
    // box was read at all.
    put(u"SETTINGS"_s, key, Value(!c.absent));
    EXPECT_EQ(c.get(), !c.absent);

    run(c.set(c.absent));
    // Read without draining events first: the value is in the box as soon as the setter's task is
    // done. It is stored outright, even though it equals the default.
    EXPECT_EQ(box(u"SETTINGS"_s).get(key), Value(c.absent));
    EXPECT_EQ(c.get(), c.absent);

    run(box(u"SETTINGS"_s).close());
    EXPECT_THROW(c.get(), larder::LarderError);
    // The setter throws when it is called and not when its task runs, which is why there is no
    // run() around it.
    EXPECT_THROW(c.set(true), larder::LarderError);
    // Opened again because TearDown closes each box in the map.
    boxes_[u"SETTINGS"_s] = run(larder::Larder().openBox(u"SETTINGS"_s));
}

// Translated lyrics are the one switch here that is off by default. The function at the end names
// the tests by key, which works because the keys consist of letters and underscores, as GoogleTest
// demands.
INSTANTIATE_TEST_SUITE_P(
    Table, StoredFlags,
    ::testing::Values(FlagCase{"TRANSLATE_LYRICS", &SettingsManager::translateLyrics,
                               &SettingsManager::setTranslateLyrics, false},
                      FlagCase{"PERSONALISED_CONTENT", &SettingsManager::personalisedContent,
                               &SettingsManager::setPersonalisedContent, true},
                      FlagCase{"PLAYBACK_HISTORY", &SettingsManager::playbackHistory,
                               &SettingsManager::setPlaybackHistory, true},
                      FlagCase{"SEARCH_HISTORY", &SettingsManager::searchHistory,
                               &SettingsManager::setSearchHistory, true}),
    [](const ::testing::TestParamInfo<FlagCase>& c) { return std::string(c.param.key); });

TEST_F(StoredFaces, TheSupportDialogsFlagIsShownOnlyWhenStoredTrue) {
    EXPECT_FALSE(SettingsManager::supportDialogShown());
    // The number 1 is not taken for true; the flag has to be the boolean itself.
    put(u"SETTINGS"_s, u"has_seen_support_dialog"_s, Value(1));
    EXPECT_FALSE(SettingsManager::supportDialogShown());
    run(SettingsManager::setSupportDialogShown());
    EXPECT_EQ(box(u"SETTINGS"_s).get(u"has_seen_support_dialog"_s), Value(true));
    EXPECT_TRUE(SettingsManager::supportDialogShown());
}

TEST_F(StoredFaces, TheAppFolderAndTheVisitorIdAreTextsOrNothing) {
    EXPECT_EQ(SettingsManager::appFolder(), std::nullopt);
    EXPECT_EQ(SettingsManager::storedVisitorId(), QString());
    // Values of another kind count as absent, and the two getters say so differently: the folder
    // gives nullopt, the visitor id an empty text.
    put(u"SETTINGS"_s, u"APP_FOLDER"_s, Value(7));
    put(u"SETTINGS"_s, u"VISITOR_ID"_s, Value(true));
    EXPECT_EQ(SettingsManager::appFolder(), std::nullopt);
    EXPECT_EQ(SettingsManager::storedVisitorId(), QString());
    put(u"SETTINGS"_s, u"APP_FOLDER"_s, Value(u"/music"_s));
    put(u"SETTINGS"_s, u"VISITOR_ID"_s, Value(u"Cgt4"_s));
    EXPECT_EQ(SettingsManager::appFolder(), std::optional<QString>(u"/music"_s));
    EXPECT_EQ(SettingsManager::storedVisitorId(), u"Cgt4"_s);
}

TEST_F(StoredFaces, FollowersAreToldOfTheirKeysUntilTheyGo) {
    int any = 0;
    int folder = 0;
    // Following lasts as long as the returned handle, so both handles are kept in variables.
    auto all = SettingsManager::followStored([&] { ++any; });
    auto appFolder = SettingsManager::followAppFolder([&] { ++folder; });
    put(u"SETTINGS"_s, u"LANGUAGE"_s, Value(u"hi"_s));
    EXPECT_EQ(any, 1);
    EXPECT_EQ(folder, 0) << "another key is not followed";
    put(u"SETTINGS"_s, u"APP_FOLDER"_s, Value(u"/music"_s));
    EXPECT_EQ(any, 2);
    EXPECT_EQ(folder, 1);

    // Two ways to end it: stop() on a handle that lives on, and destroying the handle. After both,
    // the box must have no listener left.
    all->stop();
    appFolder.reset();
    EXPECT_FALSE(box(u"SETTINGS"_s).watch().hasListener());
    put(u"SETTINGS"_s, u"APP_FOLDER"_s, Value(u"/elsewhere"_s));
    EXPECT_EQ(any, 2);
    EXPECT_EQ(folder, 1);

    run(box(u"SETTINGS"_s).close());
    EXPECT_THROW(SettingsManager::followStored([] {}), larder::LarderError);
    boxes_[u"SETTINGS"_s] = run(larder::Larder().openBox(u"SETTINGS"_s));
}

// The one search history: what the search page records is what the client
// lists and what the privacy page deletes.
TEST_F(StoredFaces, TheSearchHistoryIsRecordedListedAndCleared) {
    // Taken before anything is recorded, so the later comparisons show that it reads the history
    // at each call and holds no copy.
    const devuduv::ClientSettings client = programClientSettings();
    run(SearchHistory::record(u"Daft Punk"_s));
    run(SearchHistory::record(u"queen"_s));
    run(SearchHistory::record(u"DAFT PUNK"_s));
    run(SearchHistory::record(QString()));
    put(u"SEARCH_HISTORY"_s, u"zz"_s, Value(12));
    // "Daft Punk" and "DAFT PUNK" share the key "daft punk", and the later spelling wins. That key
    // sorts before "queen", so it is listed first although it was written last. The empty query is
    // not recorded, and the number under "zz" is passed over.
    const QStringList expected{u"DAFT PUNK"_s, u"queen"_s};
    EXPECT_EQ(SearchHistory::queries(), expected) << "one record per lower-cased query, only texts";
    EXPECT_EQ(client.searchHistory(), expected);

    run(SettingsManager::setSearchHistory(false));
    run(SearchHistory::record(u"abba"_s));
    EXPECT_EQ(SearchHistory::queries(), expected) << "nothing is recorded with the switch off";

    run(SearchHistory::clear());
    // Clearing empties the whole box, including the number that the list left out.
    EXPECT_TRUE(box(u"SEARCH_HISTORY"_s).isEmpty());
    EXPECT_EQ(client.searchHistory(), QStringList());

    run(box(u"SEARCH_HISTORY"_s).close());
    // All three calls throw at once when the box is closed, before any task is run.
    EXPECT_THROW(SearchHistory::queries(), larder::LarderError);
    EXPECT_THROW(SearchHistory::clear(), larder::LarderError);
    EXPECT_THROW(SearchHistory::record(u"x"_s), larder::LarderError);
    boxes_[u"SEARCH_HISTORY"_s] = run(larder::Larder().openBox(u"SEARCH_HISTORY"_s));
}

TEST_F(StoredFaces, ThePlayHistoryIsClearedWholeAndOnlyIt) {
    // Both boxes get the same key, so clearing by key in the wrong box would be noticed as well.
    put(u"SONG_HISTORY"_s, u"a"_s, json(R"({"videoId": "a"})"));
    put(u"FAVOURITES"_s, u"a"_s, json(R"({"videoId": "a"})"));
    run(clearPlayHistory());
    EXPECT_TRUE(box(u"SONG_HISTORY"_s).isEmpty());
    EXPECT_EQ(box(u"FAVOURITES"_s).length(), 1);
    run(box(u"SONG_HISTORY"_s).close());
    EXPECT_THROW(clearPlayHistory(), larder::LarderError);
    boxes_[u"SONG_HISTORY"_s] = run(larder::Larder().openBox(u"SONG_HISTORY"_s));
}

// Pairs a shelf with the name of the box behind it, so the test can write to the box directly and
// read through SongRecords.
struct ShelfCase {
    const char* name;
    SongShelf shelf;
    const char* box;
};

void PrintTo(const ShelfCase& c, std::ostream* os) { *os << c.name; }

class SongShelves : public StoredFaces, public ::testing::WithParamInterface<ShelfCase> {};

// Entries by the text of their key (a restored key may be an integer), a
// call after each change while followed, and a removal by that text.
TEST_P(SongShelves, ListFollowAndRemoveByTheKeysText) {
    const ShelfCase& c = GetParam();
    const QString name = QString::fromLatin1(c.box);
    int changes = 0;
    SongRecords records(c.shelf, [&] { ++changes; });
    put(name, u"b"_s, json(R"({"videoId": "b"})"));
    put(name, larder::Key(std::int64_t(7)), json(R"({"videoId": "7"})"));
    put(name, u"a"_s, Value(u"not a record"_s));
    EXPECT_EQ(changes, 3);
    // The text under "a" is no song record but still counts and is listed, so an entry's value
    // cannot be relied on to be a map.
    EXPECT_EQ(records.count(), 3);
    QStringList keys;
    for (const auto& [key, record] : records.entries()) {
        keys << key;
    }
    // The integer key 7 appears as the text "7", and the entries come in key order, not in the
    // order of writing.
    EXPECT_EQ(keys, (QStringList{u"7"_s, u"a"_s, u"b"_s}));

    run(records.remove(u"7"_s));
    // Removing a key that is not there is allowed and is no change: three writes and one removal
    // make the four calls expected below.
    run(records.remove(u"nothing"_s));
    EXPECT_EQ(box(name).length(), 2);
    EXPECT_FALSE(box(name).containsKey(larder::Key(std::int64_t(7))));
    // The removals went past the fixture's put(), so the events have to be drained by hand before
    // counting.
    tunora::test::drainEvents();
    EXPECT_EQ(changes, 4);

    records.stop();
    put(name, u"c"_s, json(R"({"videoId": "c"})"));
    EXPECT_EQ(changes, 4);
    EXPECT_FALSE(box(name).watch().hasListener());

    // A removal on a box closed since removes nothing and throws nothing.
    run(box(name).close());
    run(records.remove(u"b"_s));
    EXPECT_THROW(SongRecords(c.shelf, [] {}), larder::LarderError);
    boxes_[name] = run(larder::Larder().openBox(name));
    // The removal on the closed box was not kept for later either: "b" is still there after
    // reopening.
    EXPECT_TRUE(box(name).containsKey(u"b"_s));
}

INSTANTIATE_TEST_SUITE_P(
    Table, SongShelves,
    ::testing::Values(ShelfCase{"Favourites", SongShelf::Favourites, "FAVOURITES"},
                      ShelfCase{"PlayHistory", SongShelf::PlayHistory, "SONG_HISTORY"}),
    [](const ::testing::TestParamInfo<ShelfCase>& c) { return std::string(c.param.name); });

TEST_F(StoredFaces, DownloadsCountWhatTheDownloadsPagesListAndAreNotRemovedHere) {
    int changes = 0;
    SongRecords downloads(SongShelf::Downloads, [&] { ++changes; });
    put(u"DOWNLOADS"_s, u"a"_s,
        json(
            R"({"videoId": "a", "status": "DOWNLOADED", "playlists": {"songs": {"title": "Songs"}}})"));
    // This song has the same status as the first but belongs to no playlist. It is therefore
    // counted among the records but not among the listed downloads: 2 against 1.
    put(u"DOWNLOADS"_s, u"b"_s, json(R"({"videoId": "b", "status": "DOWNLOADED"})"));
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(downloads.count(), 2);
    EXPECT_EQ(downloads.listedDownloads(), 1);
    // The refusal is thrown by the call itself, and the box keeps both entries.
    EXPECT_THROW(downloads.remove(u"a"_s), ProgramError);
    EXPECT_EQ(box(u"DOWNLOADS"_s).length(), 2);
}

}  // namespace
}  // namespace tunora::services
