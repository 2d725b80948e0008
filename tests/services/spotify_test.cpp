/*
 * Checks the Spotify service against fake token and API servers: fetching and caching the access
 * token, and reading the tracks of playlists and albums page by page. The service takes its time
 * from the fixture's clock, so a test moves time on by assigning `now`. The token tests compare
 * the returned token with the number of token requests and with the two keys in the SPOTIFY_TOKEN
 * box. The listing tests set up answers, run one call and then look at the offsets that were asked
 * for. Failures differ by kind: a token that cannot be had throws CatalogueError, while a listing
 * that fails comes back empty or in part.
 */
#include "services/spotify/spotify_service.h"
#include "services_test_kit.h"
#include "support/catalogue_fakes.h"

#include "platform/json/json.h"
#include "support/event_loop.h"
#include "support/log_capture.h"

#include <QDateTime>
#include <QTcpServer>

namespace tunora::services {
namespace {

using namespace Qt::Literals::StringLiterals;
using test::albumTrack;
using test::json;
using test::playlistItem;
using test::removedPlaylistItem;
using tunora::test::run;

// 2025-03-14 16:30:45.123456 local time, as epoch microseconds.
std::int64_t localMicros(int hour, int minute, int second, int milli, int micro) {
    // QDateTime goes no finer than milliseconds, so the microseconds have to be passed and added
    // separately.
    const QDateTime local(QDate(2025, 3, 14), QTime(hour, minute, second, milli), Qt::LocalTime);
    // Multiplying by 1000 leaves the last three digits at zero, and `micro`, from 0 to 999, fills
    // them: 123 ms and 456 give the fraction .123456.
    return local.toMSecsSinceEpoch() * 1000 + micro;
}

class SpotifyTest : public test::ServicesTest {
  protected:
    void TearDown() override {
        // The service opens the token box by itself, so it is closed here, before the base class
        // takes down the store.
        test::closeTokenBox();
        ServicesTest::TearDown();
    }

    std::unique_ptr<SpotifyService> makeService(SpotifyConfig config) {
        // The clock reads the fixture's `now` at each call, so a service built earlier follows
        // later changes too. It holds the fixture's address and must not outlive the test.
        return std::make_unique<SpotifyService>(
            std::move(config), SpotifyService::Options{.clock = [this] { return now; }});
    }
    std::unique_ptr<SpotifyService> makeService() { return makeService(catalogue.config()); }

    // Looked up by name at each call and not kept, because a test closes the box and the service
    // opens it again.
    larder::Box& tokenBox() { return *larder::Larder().box(u"SPOTIFY_TOKEN"_s); }
    // Both keys are compared as a pair, so a new token beside an old expiry cannot pass.
    std::pair<Value, Value> cache() {
        return {tokenBox().get(u"access_token"_s), tokenBox().get(u"expiry"_s)};
    }

    std::int64_t now = localMicros(16, 30, 45, 123, 456);
    test::CatalogueFakes catalogue;
};

TEST_F(SpotifyTest, ExpiryTextsReadBackToTheirInstant) {
    const std::int64_t withMicros = localMicros(16, 30, 45, 123, 456);
    const std::int64_t wholeMillis = localMicros(16, 30, 45, 123, 0);
    // The fraction has six digits when there are microseconds, and three when they are zero.
    EXPECT_EQ(expiryText(withMicros), u"2025-03-14T16:30:45.123456"_s);
    EXPECT_EQ(expiryText(wholeMillis), u"2025-03-14T16:30:45.123"_s);
    EXPECT_EQ(parseExpiry(u"2025-03-14T16:30:45.123456"_s), withMicros);
    EXPECT_EQ(parseExpiry(u"2025-03-14T16:30:45.123"_s), wholeMillis);
    // A text without any fraction is read as well, although the writer above gives at least three
    // digits.
    EXPECT_EQ(parseExpiry(u"2025-03-14T16:30:45"_s), localMicros(16, 30, 45, 0, 0));
    // Reading is strict: month 13, a trailing line break or a space in place of the T makes the
    // text unreadable.
    for (const QString& bad : {u""_s, u"tomorrow"_s, u"2025-13-14T16:30:45.123"_s,
                               u"2025-03-14T16:30:45.123\n"_s, u"2025-03-14 16:30:45.123"_s}) {
        EXPECT_FALSE(parseExpiry(bad)) << bad.toStdString();
    }
}

TEST_F(SpotifyTest, TheBuildsApiBaseEndsInTheVersion) {
    const SpotifyConfig config = SpotifyConfig::fromBuild();
    // The service adds paths such as /playlists/PL without a version, so the base has to bring
    // /v1, and just once, or each request would miss.
    EXPECT_TRUE(config.baseUrl.path().endsWith(u"/v1"_s))
        << config.baseUrl.toString().toStdString();
    EXPECT_FALSE(config.baseUrl.path().endsWith(u"/v1/v1"_s));
    EXPECT_TRUE(config.tokenUrl.isValid());
}

TEST_F(SpotifyTest, TheTokenComesByTheClientCredentialsGrantAndIsCached) {
    catalogue.answerToken(u"TOKEN-1"_s, 3600);
    const auto spotify = makeService();
    EXPECT_EQ(run(spotify->getAccessTokenCC()), u"TOKEN-1"_s);

    const auto asked = catalogue.tokens.requestsTo(u"/api/token"_s);
    // An assertion that stops the test, since asked[0] is read next.
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].method, "POST");
    // The basic scheme joins id and secret with a colon and encodes the whole in Base64; the
    // credentials are not repeated in the body.
    EXPECT_EQ(
        asked[0].headers.value("Authorization"),
        "Basic " + QByteArray(test::kClientId).append(':').append(test::kClientSecret).toBase64());
    EXPECT_EQ(asked[0].headers.value("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(asked[0].body, "grant_type=client_credentials");
    // The expiry is the clock plus the lifetime, with no margin taken off: 16:30:45.123456 and
    // 3600 seconds give 17:30:45.123456.
    EXPECT_EQ(cache(), std::make_pair(Value(u"TOKEN-1"_s), Value(u"2025-03-14T17:30:45.123456"_s)));

    // The cache outlives the store's close: a later run reads it from the file.
    run(tokenBox().close());
    EXPECT_FALSE(larder::Larder().isBoxOpen(u"SPOTIFY_TOKEN"_s));
    now = localMicros(17, 30, 44, 123, 456);  // one second before the expiry
    // A second service, which has no memory of the first token. It gets the token from the
    // reopened box, and the request count stays at one.
    EXPECT_EQ(run(makeService()->getAccessTokenCC()), u"TOKEN-1"_s);
    EXPECT_EQ(catalogue.tokens.requests().size(), 1u);

    // At the very moment of the expiry a new token is fetched, and both keys
    // are written again.
    now = localMicros(17, 30, 45, 123, 456);
    catalogue.answerToken(u"TOKEN-2"_s, 60);
    EXPECT_EQ(run(spotify->getAccessTokenCC()), u"TOKEN-2"_s);
    EXPECT_EQ(catalogue.tokens.requests().size(), 2u);
    EXPECT_EQ(cache(), std::make_pair(Value(u"TOKEN-2"_s), Value(u"2025-03-14T17:31:45.123456"_s)));

    // An expiry that does not read as one counts as passed.
    run(tokenBox().put(u"expiry"_s, u"soon"_s));
    catalogue.answerToken(u"TOKEN-3"_s, 60);
    EXPECT_EQ(run(spotify->getAccessTokenCC()), u"TOKEN-3"_s);
}

TEST_F(SpotifyTest, ATokenRequestThatFailsLeavesTheCacheAsItWas) {
    // Listens just long enough to be given a free port. Once it is closed, a connection to that
    // port is refused.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    // The address is built before the close, because a server that no longer listens reports port
    // 0.
    const QUrl nobody(u"http://127.0.0.1:%1/api/token"_s.arg(closed.serverPort()));
    closed.close();

    struct Case {
        const char* name;
        std::function<void()> arrange;
        bool unreachable = false;
    };
    // An answer with status 200 is no proof of success: one without a token and one that is not
    // JSON count as failures just like 400 and 503.
    const Case cases[] = {
        {"refused with 400", [&] { catalogue.refuseToken(400); }},
        {"a server error", [&] { catalogue.refuseToken(503); }},
        {"200 without a token",
         [&] {
             catalogue.tokens.on("POST", u"/api/token"_s,
                                 tunora::test::FakeRoute{.body = R"({"token_type":"Bearer"})"});
         }},
        {"200 that is not JSON",
         [&] {
             catalogue.tokens.on("POST", u"/api/token"_s,
                                 tunora::test::FakeRoute{.body = "<html>"});
         }},
        {"nothing listens", [] {}, true},
    };
    // 10:00 lies well before the fixture's clock at 16:30:45, so the stored token has run out.
    // With a valid one the service would return it and no request would be made.
    const std::int64_t past = localMicros(10, 0, 0, 0, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        // A fresh copy for each case, so the dead address set below does not carry over.
        SpotifyConfig config = catalogue.config();
        if (c.unreachable) {
            config.tokenUrl = nobody;
        }
        const auto spotify = makeService(config);
        // The test writes to the box before the service has had a reason to open it, so it opens
        // the box itself.
        run(larder::Larder().openBox(u"SPOTIFY_TOKEN"_s));
        run(tokenBox().put(u"access_token"_s, u"OLD"_s));
        run(tokenBox().put(u"expiry"_s, expiryText(past)));

        const tunora::test::LogCapture logged("spotifyAPI");
        try {
            run(spotify->getAccessTokenCC());
            ADD_FAILURE() << "no failure";
        } catch (const CatalogueError& error) {
            EXPECT_EQ(error.message(), u"Failed to get access token"_s);
        }
        // Both old values must survive: a failed request may neither clear the token nor store
        // half an answer.
        EXPECT_EQ(cache(), std::make_pair(Value(u"OLD"_s), Value(expiryText(past))));
        // Base64 is easily turned back, so the encoded header value must stay out of the log just
        // like the plain secret.
        const QByteArray basic =
            QByteArray(test::kClientId).append(':').append(test::kClientSecret).toBase64();
        for (const QString& line : logged.messages()) {
            EXPECT_FALSE(line.contains(QLatin1String(test::kClientSecret))) << line.toStdString();
            EXPECT_FALSE(line.contains(QString::fromLatin1(basic))) << line.toStdString();
        }
        // The exact log line is required for the refused connection alone; the other cases are
        // just searched for the secret.
        if (c.unreachable) {
            ASSERT_EQ(logged.messages().size(), 1);
            EXPECT_TRUE(
                logged.messages()[0].startsWith(u"Error in getting spotify access token: "_s));
        }
    }
}

TEST_F(SpotifyTest, WithoutCredentialsNothingIsAsked) {
    // The first configuration lacks both id and secret, the second has an id but no secret. One of
    // the two is not enough.
    for (SpotifyConfig config :
         {SpotifyConfig{{}, {}, catalogue.config().baseUrl, catalogue.config().tokenUrl},
          SpotifyConfig{QString::fromLatin1(test::kClientId),
                        {},
                        catalogue.config().baseUrl,
                        catalogue.config().tokenUrl}}) {
        // A good answer is ready, so a request sent in spite of the missing credentials would
        // succeed and be reported as a failure below.
        catalogue.answerToken(u"TOKEN"_s);
        try {
            run(makeService(config)->getAccessTokenCC());
            ADD_FAILURE() << "a token without credentials";
        } catch (const CatalogueError& error) {
            EXPECT_EQ(error.message(), SpotifyService::kNoCredentials);
        }
    }
    EXPECT_TRUE(catalogue.tokens.requests().empty());
    // The credentials are checked before the cache is touched, so the box has not even been
    // opened.
    EXPECT_FALSE(larder::Larder().isBoxOpen(u"SPOTIFY_TOKEN"_s));
}

List playlistItems(int count) {
    List items;
    for (int i = 0; i < count; ++i) {
        // Numbered titles make a lost, repeated or misplaced page show up when the lists are
        // compared.
        items.append(playlistItem(u"Song %1"_s.arg(i), {u"Artist"_s}));
    }
    return items;
}

TEST_F(SpotifyTest, APlaylistIsReadAHundredItemsAtATimeUpToItsTotal) {
    struct Case {
        int items;
        std::vector<int> offsets;
    };
    // Above 100 items, pages are asked for as long as the offset is not beyond the total. So 250
    // gives 0, 100 and 200, and 200 gives the same three with the last page empty. A total of 100
    // or 0 ends after the first page.
    const Case cases[] = {{250, {0, 100, 200}}, {200, {0, 100, 200}}, {100, {0}}, {0, {0}}};
    const auto spotify = makeService();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.items);
        // The cases share one fake server; without this the offsets of earlier cases would be
        // counted again.
        catalogue.api.clearRequests();
        const List items = playlistItems(c.items);
        catalogue.servePlaylist(u"PL"_s, u"Road trip"_s, items);

        const Map listing = run(spotify->getAllTracksOfPlaylist(u"TOKEN"_s, u"PL"_s));
        EXPECT_EQ(listing[u"playlistName"_s], Value(u"Road trip"_s));
        EXPECT_EQ(listing[u"tracks"_s], Value(items));  // each item as it was sent
        EXPECT_EQ(catalogue.offsetsAskedOf(u"/playlists/PL/tracks"_s), c.offsets);
        for (const auto& request : catalogue.api.requests()) {
            EXPECT_EQ(request.method, "GET");
            EXPECT_EQ(request.headers.value("Authorization"), "Bearer TOKEN");
            EXPECT_EQ(request.headers.value("Accept"), "application/json");
            // The details request goes through this loop too but has no paging, so the query is
            // checked for the track pages alone.
            if (request.path.endsWith(u"/tracks"_s)) {
                EXPECT_TRUE(request.query.startsWith("limit=100&offset="))
                    << request.query.constData();
            }
        }
    }
}

TEST_F(SpotifyTest, APlaylistListingKeepsWhatItCouldRead) {
    const auto spotify = makeService();
    List items = playlistItems(150);
    // An item whose track is null. It keeps its place at index 3 and counts towards the 150, so
    // whoever uses the listing has to expect null tracks.
    items.set(3, removedPlaylistItem());
    // No details answer (404): the name is "Liked"; every item still comes.
    catalogue.servePlaylist(u"PL"_s, QString(), items);
    Map listing = run(spotify->getAllTracksOfPlaylist(u"TOKEN"_s, u"PL"_s));
    EXPECT_EQ(listing[u"playlistName"_s], Value(u"Liked"_s));
    EXPECT_EQ(listing[u"tracks"_s].toList().size(), 150);
    EXPECT_TRUE(listing[u"tracks"_s][3][u"track"_s].isNull());

    // A details answer without a text name.
    catalogue.answerApi(u"/playlists/PL"_s, json(R"({"name": 7})"));
    EXPECT_EQ(run(spotify->getAllTracksOfPlaylist(u"TOKEN"_s, u"PL"_s))[u"playlistName"_s],
              Value(u"Liked"_s));

    // A failed first page: nothing, and no further page is asked.
    catalogue.answerApi(u"/playlists/PL"_s, json(R"({"name": "Mine"})"));
    catalogue.answerApi(u"/playlists/PL/tracks"_s, json(R"({"error": {"status": 401}})"), 401);
    catalogue.api.clearRequests();
    listing = run(spotify->getAllTracksOfPlaylist(u"TOKEN"_s, u"PL"_s));
    // The two requests fail independently: the tracks are refused with 401, yet the name from the
    // details is still used.
    EXPECT_EQ(listing, json(R"({"tracks": [], "playlistName": "Mine"})").toMap());
    EXPECT_EQ(catalogue.offsetsAskedOf(u"/playlists/PL/tracks"_s), std::vector<int>{0});
    // A single page reports its failure as an empty map, not as an exception.
    EXPECT_EQ(run(spotify->getHundredTracksOfPlaylist(u"TOKEN"_s, u"PL"_s, 0)), Map());

    // An id taken from a link stays one path segment.
    catalogue.api.clearRequests();
    // Unencoded, the slashes would add path segments, the question mark would begin a query and
    // the hash would cut off the rest. They are sent as %2F, %3F and %23, while the dots may stay.
    run(spotify->getAllTracksOfPlaylist(u"TOKEN"_s, u"a/../b?c#d"_s));
    ASSERT_EQ(catalogue.api.requests().size(), 2u);
    // The track page is asked for first and the details after it, so the two indexes depend on
    // that order.
    EXPECT_EQ(catalogue.api.requests()[0].target,
              "/v1/playlists/a%2F..%2Fb%3Fc%23d/tracks?limit=100&offset=0");
    EXPECT_EQ(catalogue.api.requests()[1].target, "/v1/playlists/a%2F..%2Fb%3Fc%23d");
}

List albumTracks(int count) {
    List tracks;
    for (int i = 0; i < count; ++i) {
        // Two artists per track, so that a listing which kept just the first would fail.
        tracks.append(albumTrack(u"Track %1"_s.arg(i), {u"Band"_s, u"Guest"_s}));
    }
    return tracks;
}

TEST_F(SpotifyTest, AnAlbumIsReadFromItsAnswerThenFiftyTracksAtATime) {
    struct Case {
        int tracks;
        std::vector<int> offsets;  // of the pages after the album request
    };
    // The first 50 tracks come with the album's own answer, so paging starts at offset 50. As with
    // playlists, it goes on while the offset is not beyond the total: 100 tracks still ask for an
    // empty page at 100, and 50 tracks ask for none.
    const Case cases[] = {{120, {50, 100}}, {100, {50, 100}}, {50, {}}, {3, {}}};
    const auto spotify = makeService();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tracks);
        catalogue.api.clearRequests();
        const List tracks = albumTracks(c.tracks);
        catalogue.serveAlbum(u"AL"_s, u"The album"_s, tracks);

        const Map listing = run(spotify->getAllAlbumTracks(u"TOKEN"_s, u"AL"_s));
        EXPECT_EQ(listing[u"playlistName"_s], Value(u"The album"_s));
        const List listed = listing[u"tracks"_s].toList();
        ASSERT_EQ(listed.size(), c.tracks);
        for (qsizetype i = 0; i < listed.size(); ++i) {
            // Just the name and the artists of a track are kept here, unlike playlist items, which
            // are passed on as they were sent.
            EXPECT_EQ(listed[i], Value(Map{{u"name"_s, tracks[i][u"name"_s]},
                                           {u"artists"_s, tracks[i][u"artists"_s]}}));
        }
        EXPECT_EQ(catalogue.api.requestsTo(u"/v1/albums/AL"_s).size(), 1u);
        EXPECT_EQ(catalogue.offsetsAskedOf(u"/albums/AL/tracks"_s), c.offsets);
        for (const auto& page : catalogue.api.requestsTo(u"/v1/albums/AL/tracks"_s)) {
            EXPECT_TRUE(page.query.endsWith("&limit=50")) << page.query.constData();
        }
    }
}

TEST_F(SpotifyTest, AnAlbumThatCannotBeReadHasNoTracksAndNoName) {
    const auto spotify = makeService();
    const Map nothing = json(R"({"tracks": [], "playlistName": ""})").toMap();
    // Captures the log of the whole test, because the loop at the end searches the lines of all
    // the failures together.
    const tunora::test::LogCapture logged("spotifyAPI");

    catalogue.answerApi(u"/albums/AL"_s, json(R"({"error": {"status": 404, "message": "x"}})"),
                        404);
    EXPECT_EQ(run(spotify->getAllAlbumTracks(u"TOKEN"_s, u"AL"_s)), nothing);
    ASSERT_FALSE(logged.messages().isEmpty());
    EXPECT_TRUE(logged.messages().last().startsWith(u"Error in getAllAlbumTracks, called: http"_s));

    // A value of the wrong kind anywhere fails the whole listing.
    catalogue.answerApi(u"/albums/AL"_s,
                        json(R"({"name": "A", "total_tracks": "2", "tracks": {"items": []}})"));
    // The total is the text "2" here, and it is not turned into a number. In the next case
    // `tracks` is a list where an object is needed.
    EXPECT_EQ(run(spotify->getAllAlbumTracks(u"TOKEN"_s, u"AL"_s)), nothing);
    catalogue.answerApi(u"/albums/AL"_s, json(R"({"name": "A", "total_tracks": 1, "tracks": []})"));
    EXPECT_EQ(run(spotify->getAllAlbumTracks(u"TOKEN"_s, u"AL"_s)), nothing);

    // A later page that fails leaves its tracks out.
    catalogue.serveAlbum(u"AL"_s, u"Long"_s, albumTracks(120));
    // Must follow serveAlbum, since it replaces the track pages set up there and leaves the
    // album's own answer in place.
    catalogue.answerApi(u"/albums/AL/tracks"_s, json("{}"), 500);
    const Map partial = run(spotify->getAllAlbumTracks(u"TOKEN"_s, u"AL"_s));
    EXPECT_EQ(partial[u"playlistName"_s], Value(u"Long"_s));
    // Of 120 tracks, the 50 in the album's answer remain; the pages at 50 and 100 both fail.
    EXPECT_EQ(partial[u"tracks"_s].toList().size(), 50);
    // A failed page is an empty list, which is why the listing above can go on without it.
    EXPECT_EQ(run(spotify->get50AlbumTracks(u"TOKEN"_s, u"AL"_s, 50)), List());
    for (const QString& line : logged.messages()) {
        // The failing address is written to the log, but the access token used for the request
        // must not be.
        EXPECT_FALSE(line.contains(u"TOKEN"_s)) << line.toStdString();
    }
}

}  // namespace
}  // namespace tunora::services
