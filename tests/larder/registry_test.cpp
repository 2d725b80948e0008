// The store object: opening boxes by name, sharing a pending open, handing
// out open boxes, forgetting closed ones, and resolving stored object lists.
#include "store_util.h"
#include "test_util.h"

#include "larder/object/larder_list.h"

#include <QDir>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace tunora::larder {
namespace {

using test::TempStore;
using tunora::test::writeFile;

// Compared whole with the error's message, so a change of wording in the store has to be repeated
// here.
const QString kNotFound = QStringLiteral("Box not found. Did you forget to call Larder.openBox()?");

// Calls of Larder() reach one shared store: the folder given to init() and the boxes opened
// through one call are there for the next. The boxes are therefore closed at the end, while the
// temporary folder still exists.
TEST(Registry, OpensTheSixBoxesOfTheProgram) {
    tunora::test::TempDir dir;
    const QString folder = dir.file(QStringLiteral("database"));
    Larder().init(folder);
    const QStringList names{"SETTINGS", "LIBRARY", "SEARCH_HISTORY", "SONG_HISTORY", "FAVOURITES", "DOWNLOADS"};
    for (const QString& name : names) {
        auto box = test::run(Larder().openBox(name));
        // The lower-cased name is the box's name and the stem of its files: "SETTINGS" gives
        // settings.larder and, while it is open, settings.lock.
        EXPECT_EQ(box->name(), name.toLower());
        EXPECT_EQ(box->path(), folder + QLatin1Char('/') + name.toLower() + QStringLiteral(".larder"));
    }
    test::run(Larder().box(QStringLiteral("SETTINGS"))->put("LANGUAGE", "hi"));
    EXPECT_EQ(Larder().box(QStringLiteral("SETTINGS"))->get("LANGUAGE", "en-IN"), Value("hi"));
    // LOCATION was never put, so the second argument comes back; the stored "hi" above wins over
    // its default "en-IN".
    EXPECT_EQ(Larder().box(QStringLiteral("SETTINGS"))->get("LOCATION", "IN"), Value("IN"));
    for (const QString& name : names) {
        EXPECT_TRUE(Larder().isBoxOpen(name));
        EXPECT_TRUE(fileExists(folder + QLatin1Char('/') + name.toLower() + QStringLiteral(".lock")));
        test::run(Larder().box(name)->close());
    }
}

TEST(Registry, NamesAreCaseInsensitive) {
    TempStore store;
    auto upper = store.open("SETTINGS");
    // Kept as a task instead of being run at once, so that its readiness can be checked before the
    // event loop gets a turn.
    Task<std::shared_ptr<Box>> again = store.larder().openBox(QStringLiteral("Settings"));
    EXPECT_TRUE(again.isReady());  // an open box is handed out without touching a file
    EXPECT_EQ(test::run(std::move(again)), upper);
    EXPECT_TRUE(store.larder().isBoxOpen(QStringLiteral("settings")));
    EXPECT_EQ(store.larder().box(QStringLiteral("sEtTiNgS")), upper);
    test::run(upper->close());
}

TEST(Registry, TwoOpensOfOneNameShareOnePendingOpen) {
    TempStore store;
    // The file holds one frame before any open, so the value checked at the end can only come from
    // the shared load.
    writeFile(store.boxFile("shared"), test::encodeFrame(*Frame::value("k", 1)));
    Task<std::shared_ptr<Box>> first = store.larder().openBox(QStringLiteral("shared"));
    // Started before the loop has run, so the first open is still pending; the different case must
    // lead to the same one.
    Task<std::shared_ptr<Box>> second = store.larder().openBox(QStringLiteral("SHARED"));
    // Opening reads the file from the event loop: the box is not open yet.
    EXPECT_FALSE(first.isReady());
    EXPECT_FALSE(store.larder().isBoxOpen(QStringLiteral("shared")));
    EXPECT_EQ(test::larderErrorOf([&] { store.larder().box(QStringLiteral("shared")); }), kNotFound);
    auto a = test::run(std::move(first));
    auto b = test::run(std::move(second));
    // Compares pointers: both callers hold the same box, which is why a single close is enough.
    EXPECT_EQ(a, b);
    EXPECT_EQ(a->get("k"), Value(1));
    test::run(a->close());
}

TEST(Registry, BoxOfANameThatIsNotOpenFails) {
    TempStore store;
    EXPECT_EQ(test::larderErrorOf([&] { store.larder().box(QStringLiteral("never")); }), kNotFound);
    // The unchecked lookup reports a missing box as null where box() throws.
    EXPECT_EQ(store.larder().getBoxWithoutCheckInternal(QStringLiteral("never")), nullptr);
}

TEST(Registry, AFailedOpenRegistersNothingAndBothCallersGetItsError) {
    // A store of its own on which init() has not been called, so there is no folder to open a box
    // in.
    LarderImpl larder;
    Task<> first = test::ignoreResult(larder.openBox(QStringLiteral("early")));
    // Both opens are started before either result is collected, so each task has to carry the
    // error itself.
    Task<> second = test::ignoreResult(larder.openBox(QStringLiteral("early")));
    const QString uninitialised = QStringLiteral("You need to initialize Larder or provide a path to store the box.");
    EXPECT_EQ(test::failureOf(std::move(first)), uninitialised);
    EXPECT_EQ(test::failureOf(std::move(second)), uninitialised);
    EXPECT_FALSE(larder.isBoxOpen(QStringLiteral("early")));
    tunora::test::TempDir dir;
    larder.init(dir.path());
    // The same name must now open: nothing of the failed attempts may remain under it.
    auto box = test::run(larder.openBox(QStringLiteral("early")));
    EXPECT_TRUE(larder.isBoxOpen(QStringLiteral("early")));
    test::run(box->close());
}

// Opens the box and, the moment that open reports its failure, opens it
// again, as a caller that retries would.
Task<> openRetryingAtOnce(LarderImpl& larder, QString name, QString& failure, QString& retryFailure) {
    // C++ forbids co_await inside a catch handler, so the handler only notes the failure and the
    // retry follows after it. The store and both strings are references, which the caller must
    // keep alive until this task ends.
    bool failed = false;
    try {
        Task<std::shared_ptr<Box>> opening = larder.openBox(name);
        co_await std::move(opening);
    } catch (const Error& e) {
        failure = e.message();
        failed = true;
    }
    if (failed) {
        try {
            Task<std::shared_ptr<Box>> again = larder.openBox(name);
            co_await std::move(again);
        } catch (const Error& e) {
            // Left untouched when the retry succeeds, so an empty string means success.
            retryFailure = e.message();
        }
    }
}

// A box that fails while it loads has released its lock by the time the
// failure is reported: an immediate retry is not refused as "open elsewhere".
TEST(Registry, AFailedOpenReleasesItsLockBeforeItReports) {
    TempStore store;
    writeFile(store.boxFile("unreadable"), test::encodeFrame(*Frame::value("k", 1)));
    // Armed for one read only: the first open's read takes the error, and the retry reads the file
    // for real.
    test::failNextRead(EIO);
    QString failure;
    QString retryFailure;
    Task<> opening = openRetryingAtOnce(store.larder(), QStringLiteral("unreadable"), failure, retryFailure);
    // Asked for before the loop runs, so it joins the first open and not the retry.
    Task<> joined = test::ignoreResult(store.larder().openBox(QStringLiteral("unreadable")));
    test::run(std::move(opening));
    EXPECT_TRUE(failure.contains(QStringLiteral("Cannot read file"))) << failure.toStdString();
    EXPECT_EQ(retryFailure, QString()) << retryFailure.toStdString();
    // A caller that joined the failed open hears of the same failure.
    EXPECT_EQ(test::failureOf(std::move(joined)), failure);
    // The retry dropped the pointer it was given, so the box is fetched by name; box() would throw
    // if the retry had not registered it.
    auto box = store.larder().box(QStringLiteral("unreadable"));
    EXPECT_EQ(box->get("k"), Value(1));
    test::run(box->close());
}

TEST(Registry, AClosedBoxIsForgottenAndOpensAnew) {
    TempStore store;
    auto box = store.open("history");
    test::run(box->put("q", "query"));
    test::run(box->close());
    EXPECT_EQ(test::larderErrorOf([&] { store.larder().box(QStringLiteral("history")); }), kNotFound);
    auto again = store.open("history");
    // The old box is still held here, so the new one cannot happen to reuse its address and the
    // comparison is sound.
    EXPECT_NE(again, box);
    // The new object was never given this value, so it must have come from the file.
    EXPECT_EQ(again->get("q"), Value("query"));
    test::run(again->close());
}

TEST(Registry, UnregisteringForgetsOnlyThatVeryBox) {
    TempStore store;
    auto box = store.open("one");
    auto other = store.open("other");
    // The name matches but the box does not, so the entry has to stay. Otherwise a box could
    // remove another one registered under its name.
    store.larder().unregisterBox(QStringLiteral("one"), &test::implOf(other));
    EXPECT_TRUE(store.larder().isBoxOpen(QStringLiteral("one")));
    // Here the box matches and the name differs only in case, so the entry goes.
    store.larder().unregisterBox(QStringLiteral("ONE"), &test::implOf(box));
    EXPECT_FALSE(store.larder().isBoxOpen(QStringLiteral("one")));
    // Closing has to work for a box that the store has already forgotten.
    test::run(box->close());
    test::run(other->close());
}

TEST(Registry, StoredObjectListsResolveThroughTheOpenBoxes) {
    TempStore store;
    // The list holds a box name and keys, not the values themselves, so it can be stored and read
    // back while "songs" is closed.
    const Value list =
        Value::object(std::make_shared<LarderList>(QStringLiteral("songs"), std::vector<Key>{2, "b", 9}));
    writeFile(store.boxFile("playlists"), test::encodeFrame(*Frame::value("mix", list)));
    auto playlists = store.open("playlists");
    // A plain pointer that owns nothing; it is used only while the playlists box is open.
    const LarderList* read = asLarderList(playlists->get("mix"));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->keys(), (std::vector<Key>{2, "b", 9}));
    // The keys can be read without the other box, but values() needs it open.
    EXPECT_EQ(test::larderErrorOf([&] { read->values(); }),
              "To use this list, you have to open the box \"songs\" first.");
    auto songs = store.open("songs");
    test::run(songs->putAll({{2, "two"}, {"b", "bee"}, {"c", "sea"}}));
    // The same list object that failed above now succeeds, since the box is looked up when
    // values() is called. Of the keys 2, "b" and 9, the box has the first two; its "c" is not in
    // the list and does not appear.
    EXPECT_EQ(read->values(), (std::vector<Value>{"two", "bee"}));  // keys the box lacks are left out
    test::run(songs->close());
    test::run(playlists->close());
}

TEST(Registry, InitInAppDirectoryJoinsTheApplicationDocumentsFolder) {
    // Asked of Qt, so the expected paths hold for whichever user and machine run the test.
    const QString base = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    struct Row {
        QString subDir;
        QString expected;
    };
    // A relative folder is appended to the base, an absolute one replaces it, and an empty one
    // leaves the base itself.
    const Row rows[] = {
        {QStringLiteral("store"), QDir(base).filePath(QStringLiteral("store"))},
        {QStringLiteral("/srv/music/database"), QStringLiteral("/srv/music/database")},
        {QString(), base},
    };
    for (const Row& row : rows) {
        // A new store for each row, passed in explicitly, so no row sees the folder set by
        // another.
        LarderImpl larder;
        test::run(LarderX::initInAppDirectory(row.subDir, larder));
        EXPECT_EQ(larder.homePath(), row.expected);
    }
}

}  // namespace
}  // namespace tunora::larder
