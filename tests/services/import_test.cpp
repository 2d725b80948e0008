/*
 * Plays whole imports through ImportService and compares the states each one yields, the playlists
 * left in the LIBRARY box and the requests that reached the fake services. ImportTest wires a
 * client, a LibraryService with a fixed clock and a fake search that answers from a table set by
 * the test. listen pulls the states one at a time, and since the import advances only when asked
 * for the next, it also decides how far the import goes. Catalogue links take the path of token,
 * tracks, then a search per track; music service links need no token and no search.
 */
#include "services/addresses/service_addresses.h"
#include "services/import/import_service.h"
#include "services/library/library_service.h"
#include "services_test_kit.h"
#include "support/catalogue_fakes.h"

#include "platform/json/json.h"
#include "support/event_loop.h"
#include "support/fixtures.h"

#include <limits>
#include <map>
#include <ostream>

namespace tunora::services {

// GoogleTest finds PrintTo through the argument's type, so it stands outside the unnamed
// namespace. A failed comparison then shows, for example, (3, 3, "Import Complete", complete).
void PrintTo(const ImportState& state, std::ostream* os) {
    *os << "(" << state.total << ", " << state.current << ", \"" << state.message.toStdString()
        << "\"" << (state.isComplete ? ", complete" : "") << (state.isError ? ", error" : "")
        << ")";
}

namespace {

using namespace Qt::Literals::StringLiterals;
using test::albumTrack;
using test::json;
using test::playlistItem;
using test::removedPlaylistItem;
using tunora::test::run;

ImportState step(int total, int current, const char* message) {
    return {total, current, QString::fromUtf8(message), false, false};
}
ImportState done(int total, int current, const char* message) {
    return {total, current, QString::fromUtf8(message), true, false};
}
// An error state carries 0 for both counts, even when it follows a state with a total, such as
// step(1, 0, ...).
ImportState failed(const char* message) { return {0, 0, QString::fromUtf8(message), false, true}; }

// Listens to the import: takes states until it ends or `limit` have come,
// then drops the sequence.
Task<std::vector<ImportState>> listen(ImportService::States states,
                                      std::size_t limit = std::numeric_limits<std::size_t>::max()) {
    std::vector<ImportState> seen;
    auto it = co_await states.begin();
    while (it != states.end()) {
        seen.push_back(*it);
        // Checked before the next advance, so the import is not resumed past the last state
        // wanted. As the state is stored first, a limit of 0 still takes one.
        if (seen.size() >= limit) {
            break;
        }
        co_await ++it;
    }
    co_return seen;
}

class ImportTest : public test::ServicesTest {
  protected:
    void SetUp() override {
        ServicesTest::SetUp();
        client = makeClient();
        // The clock stands at 7000, which is why the tests find the playlist they create under the
        // key CSTMPL7000.
        library = std::make_unique<LibraryService>(
            *client,
            LibraryService::Options{.clock = [] { return 7000; }, .domains = videoDomains});
        searchAnswers();
    }
    void TearDown() override {
        // Taken down in reverse of SetUp: the library was built on *client and so goes before it,
        // and the base class comes last.
        library.reset();
        client.reset();
        test::closeTokenBox();
        ServicesTest::TearDown();
    }

    std::unique_ptr<ImportService> makeImport(SpotifyConfig config) {
        return std::make_unique<ImportService>(
            *client, *library,
            ImportService::Options{.spotify = std::move(config),
                                   .domains = ImportDomains{u"spotify.com"_s, videoDomains}});
    }
    std::unique_ptr<ImportService> makeImport() { return makeImport(catalogue.config()); }
    std::vector<ImportState> importOf(const QString& link) {
        // The unnamed service lives until the end of the full expression, so it outlasts the run
        // of the sequence it made.
        return run(listen(makeImport()->import(link)));
    }

    // The music service's "search" answers a songs page with one song for
    // each query of `songs` (query → title), and no results otherwise.
    void searchAnswers() {
        const QByteArray fixture =
            tunora::test::readFixture(tunora::test::testData(u"devuduv/search.json"_s));
        const Value answers = parseJson(QByteArrayView(fixture));
        const QString page = writeJsonText(answers[u"songsPage"_s]);
        const QByteArray empty = writeJson(answers[u"emptyResults"_s]);
        tunora::test::FakeRoute route;
        // The two pages are copied into the handler, but songs and recordedSearch are read through
        // this at each request, so a test may set them after SetUp has installed the route.
        route.handler = [this, page, empty](const HttpServerRequest& request,
                                            HttpResponder& responder) {
            const QString query = parseJson(QByteArrayView(request.body))[u"query"_s].textOr();
            QByteArray body = empty;
            if (!recordedSearch.isEmpty()) {
                body = recordedSearch;
            } else if (const auto found = songs.find(query); found != songs.end()) {
                // The fixture page serves as a template: for the title One, "Shelf song" becomes
                // One and the id "vs" becomes "v-One". The id is matched with its quotes, so other
                // text containing vs is left alone. Working on a copy keeps page unchanged for
                // later requests.
                body = QString(page)
                           .replace(u"Shelf song"_s, found->second)
                           .replace(u"\"vs\""_s, u"\"v-"_s + found->second + u'"')
                           .toUtf8();
            }
            // The handler is a plain function that returns the task, so its locals are gone when
            // the task goes on; respond must own the body, which it takes by value.
            return respond(responder, std::move(body));
        };
        service.on("POST", u"/youtubei/v1/search"_s, std::move(route));
    }
    static Task<> respond(HttpResponder& responder, QByteArray body) {
        HttpHeaders headers{{"Content-Type", "application/json; charset=UTF-8"}};
        co_await responder.send(200, std::move(headers), std::move(body));
    }
    QStringList searched() const {
        QStringList queries;
        for (const auto& request : service.requestsTo(u"/youtubei/v1/search"_s)) {
            const Value body = parseJson(QByteArrayView(request.body));
            EXPECT_EQ(body[u"params"_s], Value(u"EgWKAQIIAWoMEA4QChADEAQQCRAF"_s));  // songs only
            queries << body[u"query"_s].textOr();
        }
        return queries;
    }
    // The video ids of the songs of the own playlist under the key.
    QStringList songsOf(const QString& key) {
        QStringList ids;
        for (const Value& song : box(u"LIBRARY"_s).get(key)[u"songs"_s].toList()) {
            ids << song[u"videoId"_s].toText();
        }
        return ids;
    }

    const LinkDomains videoDomains = LinkDomains{u"youtube.com"_s, u"youtu.be"_s};
    // Keys are whole queries as the import sends them: the title, then each artist, parted by
    // blanks, as in "Gamma Duo Guest". A track without artists is searched by title alone.
    std::map<QString, QString> songs;
    // When set, the answer to every search instead of `songs`.
    QByteArray recordedSearch;
    test::CatalogueFakes catalogue;
    std::unique_ptr<devuduv::DEVuduv> client;
    std::unique_ptr<LibraryService> library;
};

TEST_F(ImportTest, APlaylistBecomesAnOwnPlaylistOfTheSongsFound) {
    catalogue.answerToken(u"TOKEN"_s);
    catalogue.servePlaylist(
        u"37i9"_s, u"Road trip"_s,
        List{playlistItem(u"One"_s, {u"A"_s}), removedPlaylistItem(),
             playlistItem(u"Two"_s, {u"B"_s, u"C"_s}), playlistItem(u"Three"_s, {})});
    // "Two B C" has no entry, so its search gets the empty page and the track is skipped. The
    // removed item is not counted at all: four items give a total of 3, and the current number
    // moves on for the missed track too.
    songs = {{u"One A"_s, u"One"_s}, {u"Three"_s, u"Three"_s}};

    EXPECT_EQ(importOf(u"https://open.spotify.com/playlist/37i9?si=abc"_s),
              (std::vector<ImportState>{
                  step(0, 0, "Connecting to Spotify..."),
                  step(0, 0, "Fetching Playlist Tracks..."),
                  step(3, 0, "Created Playlist: Road trip"),
                  step(3, 1, "Searching: One A"),
                  step(3, 1, "Imported: One"),
                  step(3, 2, "Searching: Two B C"),
                  step(3, 2, "Not found: Two B C"),
                  step(3, 3, "Searching: Three"),
                  step(3, 3, "Imported: Three"),
                  done(3, 3, "Import Complete"),
              }));
    EXPECT_EQ(searched(), (QStringList{u"One A"_s, u"Two B C"_s, u"Three"_s}));
    EXPECT_EQ(catalogue.api.requestsTo(u"/v1/playlists/37i9/tracks"_s).size(), 1u);
    EXPECT_EQ(box(u"LIBRARY"_s).get(u"CSTMPL7000"_s)[u"title"_s], Value(u"Road trip"_s));
    EXPECT_EQ(songsOf(u"CSTMPL7000"_s), (QStringList{u"v-One"_s, u"v-Three"_s}));
}

TEST_F(ImportTest, AnAlbumGoesTheSameWayWithItsName) {
    catalogue.answerToken(u"TOKEN"_s);
    catalogue.serveAlbum(u"4aaw"_s, u"Discovery"_s,
                         List{albumTrack(u"Alpha"_s, {u"Duo"_s}), albumTrack(u"Beta"_s, {u"Duo"_s}),
                              albumTrack(u"Gamma"_s, {u"Duo"_s, u"Guest"_s})});
    songs = {{u"Alpha Duo"_s, u"Alpha"_s}, {u"Gamma Duo Guest"_s, u"Gamma"_s}};

    EXPECT_EQ(importOf(u"https://open.spotify.com/album/4aaw"_s),
              (std::vector<ImportState>{
                  step(0, 0, "Connecting to Spotify..."),
                  step(0, 0, "Fetching Playlist Tracks..."),
                  step(3, 0, "Created Playlist: Discovery"),
                  step(3, 1, "Searching: Alpha Duo"),
                  step(3, 1, "Imported: Alpha"),
                  step(3, 2, "Searching: Beta Duo"),
                  step(3, 2, "Not found: Beta Duo"),
                  step(3, 3, "Searching: Gamma Duo Guest"),
                  step(3, 3, "Imported: Gamma"),
                  done(3, 3, "Import Complete"),
              }));
    EXPECT_EQ(songsOf(u"CSTMPL7000"_s), (QStringList{u"v-Alpha"_s, u"v-Gamma"_s}));
}

TEST_F(ImportTest, ARecordedSearchAnswerGivesItsFirstItem) {
    catalogue.answerToken(u"TOKEN"_s);
    catalogue.serveAlbum(u"one"_s, u"Single"_s, List{albumTrack(u"Chasing"_s, {u"Scott"_s})});
    recordedSearch = tunora::test::readFixture(
        tunora::test::sharedFixture(u"music/search_basic_top_result_20231228.json"_s));
    const std::vector<ImportState> states = importOf(u"https://open.spotify.com/album/one"_s);
    // An ASSERT, since the indexes 4 and 5 below need all six states: connecting, fetching,
    // created, searching, imported, complete. The imported title comes from the search answer,
    // "Chasing Scratch", and not from the catalogue's "Chasing".
    ASSERT_EQ(states.size(), 6u);
    EXPECT_EQ(states[4], step(1, 1, "Imported: Chasing Scratch"));
    EXPECT_EQ(states[5], done(1, 1, "Import Complete"));
    EXPECT_EQ(box(u"LIBRARY"_s).get(u"CSTMPL7000"_s)[u"songs"_s][0][u"title"_s],
              Value(u"Chasing Scratch"_s));
}

TEST_F(ImportTest, CatalogueImportsThatEndEarly) {
    struct Case {
        const char* name;
        const char* link;
        std::function<void()> arrange;
        std::vector<ImportState> states;
        std::size_t tokenRequests;
    };
    // The token is fetched before the kind of link is settled, so even an artist link costs one
    // token request. For the blank name the created state comes before the name is refused, which
    // leaves "Created Playlist:" with two spaces: the message's own and the name.
    const Case cases[] = {
        {"a catalogue link of neither kind",
         "https://open.spotify.com/artist/0TnO",
         [] {},
         {step(0, 0, "Connecting to Spotify..."), failed("Invalid Spotify URL")},
         1},
        {"an album that cannot be read",
         "https://open.spotify.com/album/gone",
         [this] { catalogue.answerApi(u"/albums/gone"_s, json("{}"), 404); },
         {step(0, 0, "Connecting to Spotify..."), step(0, 0, "Fetching Playlist Tracks..."),
          failed("No tracks found")},
         1},
        {"a playlist of removed tracks only",
         "https://open.spotify.com/playlist/empty",
         [this] { catalogue.servePlaylist(u"empty"_s, u"Old"_s, List{removedPlaylistItem()}); },
         {step(0, 0, "Connecting to Spotify..."), step(0, 0, "Fetching Playlist Tracks..."),
          failed("No tracks found")},
         1},
        {"an album with a blank name",
         "https://open.spotify.com/album/blank",
         [this] { catalogue.serveAlbum(u"blank"_s, u" "_s, List{albumTrack(u"X"_s, {})}); },
         {step(0, 0, "Connecting to Spotify..."), step(0, 0, "Fetching Playlist Tracks..."),
          step(1, 0, "Created Playlist:  "), failed("Error: Playlist name can't be empty")},
         1},
        {"a refused token",
         "https://open.spotify.com/playlist/37i9",
         [this] { catalogue.refuseToken(401); },
         {step(0, 0, "Connecting to Spotify..."), failed("Error: Failed to get access token")},
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        catalogue.tokens.clearRequests();
        catalogue.answerToken(u"TOKEN"_s, 0);  // never cached
        // Runs after the default token answer, so that a case can replace it, as refuseToken(401)
        // does.
        c.arrange();
        EXPECT_EQ(importOf(QString::fromUtf8(c.link)), c.states);
        EXPECT_EQ(catalogue.tokens.requests().size(), c.tokenRequests);
    }
    // The library is shared by all cases, so this holds for each of them: even the import that
    // reported a created playlist leaves none.
    EXPECT_TRUE(library->playlists().isEmpty());
}

TEST_F(ImportTest, TheCatalogueAddressesOfTheRunReplaceTheBuilds) {
    // Starts from the build's addresses and overrides the API base, the token address and the
    // credentials; the request counts at the end show that the import went to the fakes.
    ServiceAddresses addresses = ServiceAddresses::fromBuild();
    addresses.setCatalogueApiBase(catalogue.api.baseUrl().toString());
    addresses.setCatalogueTokenUrl(catalogue.tokens.url(u"/api/token"_s).toString());
    // The build may have no credentials; the fakes take any.
    addresses.catalogue.clientId = QString::fromLatin1(test::kClientId);
    addresses.catalogue.clientSecret = QString::fromLatin1(test::kClientSecret);
    catalogue.answerToken(u"TOKEN"_s);
    catalogue.servePlaylist(u"37i9"_s, u"Road trip"_s, List{playlistItem(u"One"_s, {u"A"_s})});
    songs = {{u"One A"_s, u"One"_s}};

    const std::vector<ImportState> states = run(listen(
        makeImport(addresses.catalogue)->import(u"https://open.spotify.com/playlist/37i9"_s)));
    ASSERT_FALSE(states.empty());
    EXPECT_EQ(states.back(), done(1, 1, "Import Complete"));
    EXPECT_EQ(catalogue.tokens.requests().size(), 1u);
    EXPECT_EQ(catalogue.api.requestsTo(u"/v1/playlists/37i9/tracks"_s).size(), 1u);
}

TEST_F(ImportTest, WithoutCredentialsTheImportFailsAndAsksNothing) {
    SpotifyConfig config = catalogue.config();
    // The id stays set: one missing half of the credentials is enough. The token answer is
    // arranged all the same, so the empty request lists below mean that the import did not ask.
    config.clientSecret.clear();
    catalogue.answerToken(u"TOKEN"_s);
    // Said at once, in the user's words rather than the build's.
    EXPECT_EQ(run(listen(makeImport(config)->import(u"https://open.spotify.com/playlist/37i9"_s))),
              (std::vector<ImportState>{
                  failed(ImportService::kCatalogueUnavailable.toStdString().c_str())}));
    EXPECT_TRUE(catalogue.tokens.requests().empty());
    EXPECT_TRUE(catalogue.api.requests().empty());
    EXPECT_TRUE(service.requests().empty());
}

TEST_F(ImportTest, MusicServiceLinksGoThroughTheLibraryService) {
    answer(u"browse"_s, test::playlistPage("Mixtape"));
    struct Case {
        const char* link;
        std::vector<ImportState> states;
    };
    const ImportState importing = step(0, 0, "Importing YouTube Playlist...");
    // The order matters, as the library is not emptied between cases: the first link adds PLmix,
    // so the second, with another host but the same list, is refused as a duplicate. A host
    // outside both domain sets fails before the importing state, while a known host without a list
    // fails after it.
    const Case cases[] = {
        {"https://music.youtube.com/playlist?list=PLmix",
         {importing, done(1, 1, "Added to Library")}},
        // Nothing imported: no success.
        {"https://youtu.be/x?list=PLmix", {importing, failed("Playlist is already added")}},
        // One text for an unusable link, whichever step found it.
        {"https://www.youtube.com/watch?v=x", {importing, failed("Invalid URL")}},
        {"https://example.com/playlist?list=PLmix", {failed("Invalid URL")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.link);
        EXPECT_EQ(importOf(QString::fromUtf8(c.link)), c.states);
    }
    EXPECT_EQ(box(u"LIBRARY"_s).get(u"PLmix"_s)[u"title"_s], Value(u"Mixtape"_s));

    answer(u"browse"_s, json("{}"), 500);
    // The link has a leading blank and a trailing line break and is still taken for a music
    // service link, so the failure comes from the 500 answer.
    EXPECT_EQ(importOf(u" https://music.youtube.com/playlist?list=PLother\n"_s),
              (std::vector<ImportState>{importing, failed("Error importing playlist")}));
    EXPECT_TRUE(catalogue.tokens.requests().empty());
}

TEST_F(ImportTest, TheImportRunsOnlyAsFarAsItsListenerAsks) {
    catalogue.answerToken(u"TOKEN"_s);
    catalogue.serveAlbum(
        u"4aaw"_s, u"Discovery"_s,
        List{albumTrack(u"Alpha"_s, {}), albumTrack(u"Beta"_s, {}), albumTrack(u"Gamma"_s, {})});
    songs = {{u"Alpha"_s, u"Alpha"_s}, {u"Beta"_s, u"Beta"_s}, {u"Gamma"_s, u"Gamma"_s}};
    const auto importer = makeImport();

    // Made but not listened to: nothing happens.
    {
        ImportService::States unheard = importer->import(u"https://open.spotify.com/album/4aaw"_s);
        // Gives any work already started the chance to show itself before the sequence is
        // destroyed at the end of the block.
        tunora::test::drainEvents();
    }
    EXPECT_TRUE(catalogue.tokens.requests().empty());

    // Dropped at "Imported: Alpha": the playlist keeps that song and nothing
    // more is searched.
    const std::vector<ImportState> seen =
        run(listen(importer->import(u"https://open.spotify.com/album/4aaw"_s), 5));
    EXPECT_EQ(seen.back(), step(3, 1, "Imported: Alpha"));
    // Drained before the checks, so that a search for Beta begun after the sequence was dropped
    // would be seen.
    tunora::test::drainEvents();
    EXPECT_EQ(searched(), QStringList{u"Alpha"_s});
    EXPECT_EQ(songsOf(u"CSTMPL7000"_s), QStringList{u"v-Alpha"_s});
}

}  // namespace
}  // namespace tunora::services
