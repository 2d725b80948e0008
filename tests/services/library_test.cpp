/*
 * Exercises a LibraryService built on the test kit's client and checks both ends of it: the text,
 * key or exception a call finishes with, and the record it leaves in the LIBRARY box. Some tests
 * go the other way, writing to the box directly and watching the service's playlists and
 * notifications follow. Time comes from a counter in the fixture, so the keys and creation times
 * derived from it can be written out in the expectations. Where a result has to outlast the open
 * box, the box is reopened before it is read.
 */
#include "services/library/library_service.h"
#include "services_test_kit.h"

#include "platform/json/json.h"
#include "support/event_loop.h"

namespace tunora::services {
namespace {

using namespace Qt::Literals::StringLiterals;
using test::json;
using test::NotificationCount;
using test::playlistPage;
using tunora::test::run;

class LibraryTest : public test::ServicesTest {
  protected:
    // The base fixture is set up before the client is made. The clock lambda captures the fixture
    // and reads now on each call, so a test moves the service's time just by assigning to it.
    void SetUp() override {
        ServicesTest::SetUp();
        client = makeClient();
        library = std::make_unique<LibraryService>(
            *client,
            LibraryService::Options{.clock = [this] { return now; },
                                    .domains = LinkDomains{u"youtube.com"_s, u"youtu.be"_s}});
    }
    // The reverse of SetUp: the service was built on *client, so it goes before the client, and
    // both go before the base fixture is torn down.
    void TearDown() override {
        library.reset();
        client.reset();
        ServicesTest::TearDown();
    }

    larder::Box& libraryBox() { return box(u"LIBRARY"_s); }
    // The record under the key as the box holds it.
    Value stored(const QString& key) { return libraryBox().get(key); }

    // Milliseconds. It shows up in results twice: at 1000 a new playlist gets the key CSTMPL1000
    // and createdAt 1000.
    std::int64_t now = 1000;
    std::unique_ptr<devuduv::DEVuduv> client;
    std::unique_ptr<LibraryService> library;
};

// Builds a new map on each call, so two calls with the same id give maps that are equal but not
// identical. The playlist tests below depend on that difference.
devuduv::ItemMap song(const char* videoId) {
    return Map{{u"title"_s, u"Song "_s + QString::fromUtf8(videoId)}, {u"videoId"_s, videoId}};
}

TEST_F(LibraryTest, OwnPlaylistsAreCreatedUnderTheirOwnKeys) {
    // A name of nothing but blanks is refused with a message, not an exception, and leaves the box
    // empty.
    EXPECT_EQ(run(library->createPlaylist(u"   "_s)), u"Playlist name can't be empty"_s);
    EXPECT_EQ(libraryBox().length(), 0);

    // The name is kept as typed, outer blanks included, hence the double spaces in the message and
    // the untrimmed title in the record.
    EXPECT_EQ(run(library->createPlaylist(u" Road trip "_s)), u"Playlist  Road trip  created"_s);
    EXPECT_EQ(
        stored(u"CSTMPL1000"_s),
        json(R"({"title": " Road trip ", "isPredefined": false, "songs": [], "createdAt": 1000})"));

    // Made in the same millisecond: the next free millisecond names it.
    const devuduv::ItemMap first = song("a");
    EXPECT_EQ(run(library->createPlaylist(u"Mix"_s, first)), u"Song a added to Mix"_s);
    const Value mix = stored(u"CSTMPL1001"_s);
    EXPECT_EQ(mix[u"title"_s], Value(u"Mix"_s));
    // Stronger than equality: the stored element must still be the very map that was passed in,
    // because songs are later looked up by identity.
    EXPECT_TRUE(mix[u"songs"_s][0].toMap().identical(first));
    // The second playlist must not have overwritten the first, which shares its clock reading.
    EXPECT_EQ(stored(u"CSTMPL1000"_s)[u"title"_s], Value(u" Road trip "_s));

    now = 5000;
    // This variant hands back the key instead of a message, so it has no text to report a bad name
    // with and throws instead.
    EXPECT_EQ(run(library->createPlaylistKey(u"Imported"_s)), u"CSTMPL5000"_s);
    EXPECT_EQ(stored(u"CSTMPL5000"_s)[u"songs"_s], Value(List()));
    // Spelled out rather than EXPECT_THROW because the message is checked too.
    try {
        run(library->createPlaylistKey(u"\t"_s));
        ADD_FAILURE() << "a blank name was accepted";
    } catch (const ProgramError& error) {
        EXPECT_EQ(error.message(), u"Playlist name can't be empty"_s);
    }

    // Three records survive a reopen: CSTMPL1000, CSTMPL1001 and CSTMPL5000. The refused names
    // added none.
    EXPECT_EQ(reopen(u"LIBRARY"_s).keys().size(), 3);
}

TEST_F(LibraryTest, ASavedItemIsStoredThenRemoved) {
    const Map album =
        json(R"({"title": "An album", "playlistId": "OLAK1", "type": "ALBUM"})").toMap();
    // One call does both jobs: it adds when the playlistId is not yet a key in the box and removes
    // when it is. The same map is therefore passed twice, with opposite results.
    EXPECT_EQ(run(library->addToOrRemoveFromLibrary(album)), u"Added to Library"_s);
    EXPECT_EQ(stored(u"OLAK1"_s),
              json(R"({"title": "An album", "playlistId": "OLAK1", "type": "ALBUM",
        "isPredefined": true, "createdAt": 1000})"));
    // The flag and the creation time go into the stored record only; the caller's map stays as it
    // was.
    EXPECT_FALSE(album.contains(u"isPredefined"_s));
    EXPECT_EQ(run(library->addToOrRemoveFromLibrary(album)), u"Removed from Library"_s);
    EXPECT_FALSE(libraryBox().containsKey(u"OLAK1"_s));
    // Without a playlistId there is no key to look under, so the call throws.
    EXPECT_THROW(run(library->addToOrRemoveFromLibrary(json(R"({"title": "No id"})").toMap())),
                 ProgramError);
}

// The steps share one playlist and each starts from the songs the step before left, so their order
// matters: none, a, a, a, then a twice through two refused removals, then a, then none.
TEST_F(LibraryTest, SongsAreFoundInAPlaylistByIdentity) {
    const QString key = run(library->createPlaylistKey(u"Mine"_s));
    const devuduv::ItemMap fromSearch = song("a");
    struct Step {
        const char* name;
        std::function<Task<QString>()> call;
        const char* text;
        QStringList songs;  // the playlist's video ids afterwards
    };
    // Reads the record anew on each call. The steps call it from inside their lambdas, so it
    // yields the element held when the step runs, not when the table is built.
    const auto element = [&](int i) { return stored(key)[u"songs"_s][i].toMap(); };
    // Removing the second element has to leave the first one, which is fromSearch itself. A
    // removal that went by equality could take the first instead, and the last step would then no
    // longer find its map.
    const Step steps[] = {
        {"to a key with no record",
         [&] { return library->addToPlaylist(fromSearch, u"CSTMPL9"_s); },
         "Playlist does not exist",
         {}},
        {"a new song",
         [&] { return library->addToPlaylist(fromSearch, key); },
         "Added to Playlist",
         {"a"}},
        {"the same map again",
         [&] { return library->addToPlaylist(fromSearch, key); },
         "Already present in Playlist",
         {"a"}},
        {"the element of the record",
         [&] { return library->addToPlaylist(element(0), key); },
         "Already present in Playlist",
         {"a"}},
        {"an equal map from elsewhere",
         [&] { return library->addToPlaylist(song("a"), key); },
         "Added to Playlist",
         {"a", "a"}},
        {"remove from a key with no record",
         [&] { return library->removeFromPlaylist(fromSearch, u"CSTMPL9"_s); },
         "Playlist does not exist",
         {"a", "a"}},
        {"remove an equal map that is no element",
         [&] { return library->removeFromPlaylist(song("a"), key); },
         "An error occured",
         {"a", "a"}},
        {"remove the second element",
         [&] { return library->removeFromPlaylist(element(1), key); },
         "Removed from Playlist",
         {"a"}},
        {"remove the map first added",
         [&] { return library->removeFromPlaylist(fromSearch, key); },
         "Removed from Playlist",
         {}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        EXPECT_EQ(run(step.call()), QString::fromUtf8(step.text));
        QStringList ids;
        for (const Value& s : stored(key)[u"songs"_s].toList()) {
            ids << s[u"videoId"_s].toText();
        }
        EXPECT_EQ(ids, step.songs);
    }
    // Neither adding to nor removing from an unknown key may create a record there.
    EXPECT_FALSE(libraryBox().containsKey(u"CSTMPL9"_s));
}

TEST_F(LibraryTest, AdditionsToOnePlaylistThatOverlapBothLand) {
    // The record has no songs key at all, so the first addition also has to start the list.
    run(libraryBox().put(u"CSTMPL1"_s,
                         json(R"({"title": "No songs yet", "isPredefined": false})")));
    // Both calls are made before either is waited for. If each worked from the record as it stood
    // at the start, the later write would drop the other's song and one would be missing below.
    Task<QString> a = library->addToPlaylist(song("a"), u"CSTMPL1"_s);
    Task<QString> b = library->addToPlaylist(song("b"), u"CSTMPL1"_s);
    EXPECT_EQ(run(std::move(a)), u"Added to Playlist"_s);
    EXPECT_EQ(run(std::move(b)), u"Added to Playlist"_s);
    const Value songs = reopen(u"LIBRARY"_s).get(u"CSTMPL1"_s)[u"songs"_s];
    EXPECT_EQ(songs, Value(List{song("a"), song("b")}));
}

// The first row breaks both rules at once, an unknown key and a blank name, so its answer tells
// which check comes first. A missing name counts as a blank one.
TEST_F(LibraryTest, RenamingChecksTheKeyFirstThenTheName) {
    run(libraryBox().put(u"PL1"_s,
                         json(R"({"title": "Saved", "isPredefined": true, "createdAt": 5})")));
    struct Case {
        const char* key;
        std::optional<QString> name;
        const char* text;
    };
    const Case cases[] = {
        {"PL9", u" "_s, "Playlist does not exist"},
        {"PL1", std::nullopt, "Playlist name can't be empty"},
        {"PL1", u"  "_s, "Playlist name can't be empty"},
        {"PL1", u"New name"_s, "Playlist renamed"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(run(library->renamePlaylist(QString::fromUtf8(c.key), c.name)),
                  QString::fromUtf8(c.text))
            << c.key;
    }
    // Only the title has changed: createdAt is still 5, not the clock's 1000.
    EXPECT_EQ(stored(u"PL1"_s),
              json(R"({"title": "New name", "isPredefined": true, "createdAt": 5})"));

    // A value that is not a map makes both renaming and reading throw, while a key that is absent
    // reads as null.
    run(libraryBox().put(u"BAD"_s, u"not a record"_s));
    EXPECT_THROW(run(library->renamePlaylist(u"BAD"_s, u"x"_s)), ProgramError);
    EXPECT_THROW(library->getPlaylist(u"BAD"_s), ProgramError);
    EXPECT_TRUE(library->getPlaylist(u"PL9"_s).isNull());
}

TEST_F(LibraryTest, ThePlaylistsFollowTheBoxWhoeverWritesIt) {
    const NotificationCount notified(*library);
    EXPECT_TRUE(library->playlists().isEmpty());

    // Behind the service's back.
    const Value record = json(R"({"title": "Elsewhere", "isPredefined": false, "songs": []})");
    run(libraryBox().put(u"CSTMPL7"_s, record));
    // Wait for the first notification, then drain the event loop and count again: a second one
    // still queued would otherwise go unnoticed.
    ASSERT_TRUE(tunora::test::runUntil([&] { return notified.count() == 1; }));
    tunora::test::drainEvents();
    EXPECT_EQ(notified.count(), 1);
    // The service hands out the record the box holds, not an equal rebuild of it.
    EXPECT_TRUE(identical(library->playlists()[u"CSTMPL7"_s], record));

    // A restore, one notification for all its records: a follower reads
    // the library once, not once a record.
    run(library->setPlaylists(json(R"({"PL2": {"title": "Saved", "isPredefined": true},
        "CSTMPL3": {"title": "Own", "isPredefined": false, "songs": []},
        "OLD": {"title": "Without the flag"}})")
                                  .toMap()));
    ASSERT_TRUE(tunora::test::runUntil([&] { return notified.count() == 2; }));
    tunora::test::drainEvents();
    EXPECT_EQ(notified.count(), 2);
    // The restore adds to the library rather than replacing it: CSTMPL7 from the earlier write is
    // still there.
    EXPECT_EQ(library->playlists().keys(),
              (QStringList{u"CSTMPL3"_s, u"CSTMPL7"_s, u"OLD"_s, u"PL2"_s}));
    // A user playlist needs isPredefined to be present and false. OLD has no flag and is left out.
    EXPECT_EQ(library->userPlaylists().keys(), (QStringList{u"CSTMPL3"_s, u"CSTMPL7"_s}));

    // For a removal the playlistId is enough; the rest of the record need not be passed.
    run(library->addToOrRemoveFromLibrary(json(R"({"playlistId": "PL2"})").toMap()));
    ASSERT_TRUE(tunora::test::runUntil([&] { return notified.count() == 3; }));
    EXPECT_FALSE(library->playlists().contains(u"PL2"_s));

    reopen(u"LIBRARY"_s);
    // A second service, made after the box was reopened, has seen none of the writes and must find
    // the playlists in the box by itself.
    LibraryService reread(*client);
    EXPECT_EQ(reread.playlists().keys(), (QStringList{u"CSTMPL3"_s, u"CSTMPL7"_s, u"OLD"_s}));
}

TEST_F(LibraryTest, PlaylistsImportByLinkThroughTheMusicService) {
    // One answer serves every link, so the rows differ only in the link and in the id that is
    // posted.
    answer(u"browse"_s, playlistPage("Road trip"));
    struct Case {
        const char* link;
        const char* text;
        const char* browseId;  // posted, or nullptr for no request
    };
    // PLroad is posted with VL in front, while an id that already starts with VL goes out
    // unchanged. The third row still sends its request although the playlist is there. The last
    // three have no list, a foreign host or no link form, and must fail before any request.
    const Case cases[] = {
        {"https://music.youtube.com/playlist?list=PLroad", "Added to Library", "VLPLroad"},
        {"https://youtu.be/abc?list=VLPLshort&si=x", "Added to Library", "VLPLshort"},
        {"https://www.youtube.com/watch?v=abc&list=PLroad", "Playlist is already added",
         "VLPLroad"},
        {"https://www.youtube.com/watch?v=abc", "Invalid Url", nullptr},
        {"https://example.com/playlist?list=PLroad", "Invalid Url", nullptr},
        {"not a link at all", "Invalid Url", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.link);
        // Gives each import its own time: the first runs at 1001, the repeated one at 1003, so the
        // createdAt checked below tells which of them wrote the record.
        ++now;
        // Counts start afresh for each link; otherwise the requests of earlier rows would be
        // counted too.
        service.clearRequests();
        EXPECT_EQ(run(library->importPlaylist(QString::fromUtf8(c.link))),
                  QString::fromUtf8(c.text));
        const auto posted = service.requestsTo(u"/youtubei/v1/browse"_s);
        // An ASSERT, because posted[0] is read next.
        ASSERT_EQ(posted.size(), c.browseId ? 1u : 0u);
        if (c.browseId) {
            EXPECT_EQ(parseJson(QByteArrayView(posted[0].body))[u"browseId"_s], Value(c.browseId));
        }
    }
    const Value road = stored(u"PLroad"_s);
    EXPECT_EQ(road[u"title"_s], Value(u"Road trip"_s));
    EXPECT_EQ(road[u"endpoint"_s], json(R"({"browseId": "VLPLroad"})"));
    EXPECT_EQ(road[u"isPredefined"_s], Value(true));
    // Stored at the first import and left as it was by the second.
    EXPECT_EQ(road[u"createdAt"_s], Value(1001));
    EXPECT_TRUE(libraryBox().containsKey(u"VLPLshort"_s));

    // An answer without a playlist header.
    answer(u"browse"_s, json("{}"), 500);
    // A failed import answers with a text instead of throwing, and stores nothing under the link's
    // id.
    EXPECT_EQ(run(library->importPlaylist(u"https://music.youtube.com/playlist?list=PLother"_s)),
              u"Error importing playlist"_s);
    EXPECT_FALSE(libraryBox().containsKey(u"PLother"_s));
}

}  // namespace
}  // namespace tunora::services

namespace tunora::services {
namespace {

// A restore writes thousands of records at once, and a clear removes them:
// the library is rebuilt and its listeners told once for each, not once per
// key (which froze the window for seconds with ten thousand records).
TEST_F(LibraryTest, AWriteOfManyKeysIsOneNotification) {
    const NotificationCount notified(*library);
    larder::BoxEntries records;
    for (int i = 0; i < 10000; ++i) {
        // Padded to five digits, PL00000 to PL09999, so the keys are distinct and of one length.
        const QString key = u"PL%1"_s.arg(i, 5, 10, QChar(u'0'));
        records.emplace_back(
            larder::Key(key),
            Map{{u"playlistId"_s, key}, {u"title"_s, key}, {u"isPredefined"_s, true}});
    }
    run(libraryBox().putAll(std::move(records)));
    // Read at once, the library is already whole.
    EXPECT_EQ(library->playlists().size(), 10000);
    EXPECT_TRUE(tunora::test::runUntil([&] { return notified.count() > 0; }));
    // The condition never holds, so this just runs the event loop for 100 ms and gives surplus
    // notifications time to arrive before the exact count.
    tunora::test::runUntil([] { return false; }, std::chrono::milliseconds(100));
    EXPECT_EQ(notified.count(), 1);

    // The count runs on from the fill: one for putAll, and a second for the clear however many
    // keys it removes.
    run(libraryBox().clear());
    EXPECT_TRUE(tunora::test::runUntil([&] { return notified.count() > 1; }));
    tunora::test::runUntil([] { return false; }, std::chrono::milliseconds(100));
    EXPECT_EQ(notified.count(), 2);
    EXPECT_EQ(library->playlists().size(), 0);
}

}  // namespace
}  // namespace tunora::services
