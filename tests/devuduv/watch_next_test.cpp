// Watch-next queues, playlist songs, song details and the two pings against
// a fake service.

#include "client_test_kit.h"
#include "devuduv/helpers/helpers.h"
#include "platform/json/json.h"
#include "support/event_loop.h"
#include "test_data.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

#include <chrono>
#include <functional>

namespace tunora::devuduv {
namespace {

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;
using test::json;
using test::videoIds;
using tunora::test::FakeRoute;
using tunora::test::run;

class WatchNextAndPingsTest : public test::ClientTest {};

// Builds the answer in two steps: the fixed nesting as JSON text, then the rows, which are values
// already and so are inserted into the innermost panel. nav() reaches into answer itself, which is
// why the insert shows up in what is returned.
Value watchNextAnswer(const List& rows) {
    Value answer = json(R"({"contents": {"singleColumnMusicWatchNextResultsRenderer": {"tabbedRenderer": {
        "watchNextTabbedResultsRenderer": {"tabs": [{"tabRenderer": {"content": {"musicQueueRenderer": {
        "content": {"playlistPanelRenderer": {}}}}}}]}}}}})");
    nav(answer, {u"contents"_s, u"singleColumnMusicWatchNextResultsRenderer"_s, u"tabbedRenderer"_s,
                 u"watchNextTabbedResultsRenderer"_s, u"tabs"_s, 0, u"tabRenderer"_s, u"content"_s,
                 u"musicQueueRenderer"_s, u"content"_s, u"playlistPanelRenderer"_s})
        .toMap()
        .insert(u"contents"_s, rows);
    return answer;
}

TEST_F(WatchNextAndPingsTest, WatchNextBodiesForEachArgumentCombination) {
    // Entries expected in every watch-next body, whatever the arguments.
    const char* const fixed =
        R"("enablePersistentPlaylistPanel": true, "isAudioOnly": true, "tunerSettingValue": "AUTOMIX_SETTING_NORMAL")";
    // Expected only in the two cases that name a video and neither ask for a radio nor bring their
    // own params.
    const char* const atv =
        R"("watchEndpointMusicSupportedConfigs": {"watchEndpointMusicConfig": {"hasPersistentPlaylistPanel": true,
           "musicVideoType": "MUSIC_VIDEO_TYPE_ATV"}})";
    struct Case {
        const char* name;
        NextSongListArgs args;
        QString body;  // after the context and the fixed entries
    };
    // Without a playlist one is derived from the video: v1 gives RDAMVMv1. A leading VL is
    // dropped, so VLPLabc is sent as PLabc, while PLxVLy keeps the VL further on. A radio sends
    // wAEB as its params unless the arguments bring their own, such as P in the fourth case.
    const Case cases[] = {
        {"a video", {.videoId = u"v1"_s}, QStringLiteral(R"("videoId": "v1", %1, "playlistId": "RDAMVMv1")").arg(atv)},
        {"a video in a playlist",
         {.videoId = u"v1"_s, .playlistId = u"VLPLabc"_s},
         QStringLiteral(R"("videoId": "v1", %1, "playlistId": "PLabc")").arg(atv)},
        {"a radio of a video",
         {.videoId = u"v1"_s, .playlistId = u"RDAMVMv1"_s, .radio = true},
         uR"("videoId": "v1", "playlistId": "RDAMVMv1", "params": "wAEB")"_s},
        {"a radio with its own params",
         {.videoId = u"v1"_s, .radio = true, .params = u"P"_s},
         uR"("videoId": "v1", "playlistId": "RDAMVMv1", "params": "P")"_s},
        {"a playlist with params",
         {.playlistId = u"VLPLabc"_s, .params = u"ggMC"_s},
         uR"("playlistId": "PLabc", "params": "ggMC")"_s},
        {"VL only further on", {.playlistId = u"PLxVLy"_s}, uR"("playlistId": "PLxVLy")"_s},
    };
    const auto client = makeClient();
    service.answer(u"next"_s, watchNextAnswer({test::panelRow(u"v1"_s), test::panelRow(u"v2"_s)}));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The fake keeps its requests until they are cleared. Without this, posted() would still
        // hold the bodies of earlier cases and the comparison with a single body would fail.
        service.server().clearRequests();
        EXPECT_EQ(videoIds(run(client->getNextSongList(c.args))), (QStringList{"v1", "v2"}));
        const QString body = u"{"_s + QLatin1String(fixed) + u", "_s + c.body + u"}"_s;
        // Comparing the whole vector also checks that the call posted exactly once.
        EXPECT_EQ(service.posted(u"next"_s), std::vector<Value>{test::contextThenBody(body.toUtf8().constData())});
    }

    service.server().clearRequests();
    // With neither a video nor a playlist there is nothing to ask for: the result is empty and no
    // request leaves the client.
    EXPECT_TRUE(run(client->getNextSongList({})).isEmpty());
    EXPECT_TRUE(service.requests().empty());
}

TEST_F(WatchNextAndPingsTest, WatchNextGivesNoRowsForAnyFailure) {
    struct Case {
        const char* name;
        FakeRoute route;
    };
    // The failures sit at different depths: the status, the start of the path, the tab index 0
    // into an empty list, and a row that is reached but has the wrong type. Each must give an
    // empty list and no exception, so a caller cannot tell them from a queue without songs.
    const Case cases[] = {
        {"500", {.status = 500}},
        {"no queue", {.body = R"({"contents": {}})"}},
        {"no tab", {.body = R"({"contents": {"singleColumnMusicWatchNextResultsRenderer": {"tabbedRenderer": {
                     "watchNextTabbedResultsRenderer": {"tabs": []}}}}})"}},
        {"a row that is not a map", {.body = writeJson(watchNextAnswer({u"row"_s}))}},
    };
    const auto client = makeClient();
    for (const Case& c : cases) {
        service.on("POST", u"/youtubei/v1/next"_s, c.route);
        EXPECT_TRUE(run(client->getNextSongList({.videoId = u"v1"_s})).isEmpty()) << c.name;
    }
}

TEST_F(WatchNextAndPingsTest, TheRecordedWatchNextPanelGivesItsSongs) {
    TUNORA_NEED_SHARED_FIXTURES();
    const auto client = makeClient();
    service.answer(u"next"_s, test::recorded(u"get_watch_playlist_20250630.json"_s));
    // The id need not match the recording, since the answer is set for the endpoint. Some id is
    // needed, though, because empty arguments send no request.
    const List songs = run(client->getNextSongList({.videoId = u"v1"_s}));
    // Most rows come wrapped beside their video version; each is one song.
    ASSERT_EQ(songs.size(), 50);
    for (const Value& song : songs) {
        EXPECT_TRUE(song["videoId"].isText());
        EXPECT_FALSE(song["title"].textOr().isEmpty());
    }
}

// Builds a playlist page in either layout. Only the path to the section list differs: under
// secondaryContents with two columns, under the content of the first tab with one. The shelf put
// there is the same.
Value playlistPage(bool twoColumn, const QStringList& ids) {
    List rows;
    for (const QString& id : ids) {
        rows.append(test::listRow(id));
    }
    // The shelf names a next page, P2, so that a client which followed it would show up as an
    // extra request in the test below.
    const Value shelf = json(R"({"musicPlaylistShelfRenderer": {"playlistId": "PLabc",
        "continuations": [{"nextContinuationData": {"continuation": "P2"}}]}})");
    shelf["musicPlaylistShelfRenderer"].toMap().insert(u"contents"_s, rows);
    Value page = twoColumn ? json(R"({"contents": {"twoColumnBrowseResultsRenderer": {"secondaryContents":
                                 {"sectionListRenderer": {}}}}})")
                           : test::singleColumnPage({});
    // Either branch reaches into page, so the insert below fills the page that is returned.
    const Value& sectionList = twoColumn ? nav(page, {u"contents"_s, u"twoColumnBrowseResultsRenderer"_s,
                                                      u"secondaryContents"_s, u"sectionListRenderer"_s})
                                         : nav(page, {u"contents"_s, u"singleColumnBrowseResultsRenderer"_s, u"tabs"_s,
                                                      0, u"tabRenderer"_s, u"content"_s, u"sectionListRenderer"_s});
    sectionList.toMap().insert(u"contents"_s, List{shelf});
    return page;
}

TEST_F(WatchNextAndPingsTest, PlaylistSongsOfTheFirstPageThenMoreItems) {
    const auto client = makeClient();
    for (const bool twoColumn : {false, true}) {
        SCOPED_TRACE(twoColumn ? "two columns" : "one column");
        service.server().clearRequests();
        service.answer(u"browse"_s, playlistPage(twoColumn, {u"p1"_s, u"p2"_s}));

        EXPECT_EQ(videoIds(run(client->getPlaylistSongs(u"PLabc"_s))), (QStringList{"p1", "p2"}));
        // An id that already starts with VL does not get the prefix a second time.
        EXPECT_EQ(videoIds(run(client->getPlaylistSongs(u"VLPLabc"_s))), (QStringList{"p1", "p2"}));
        // One request each, both for the "VL" id: the shelf's next page is not followed.
        const std::vector<Value> posts = service.posted(u"browse"_s);
        // Two calls were made above, so a third request would mean that one of them went on to
        // page P2.
        ASSERT_EQ(posts.size(), 2u);
        for (const Value& body : posts) {
            EXPECT_EQ(body["browseId"], Value(u"VLPLabc"_s));
        }
    }

    // A next page carries its rows in a continuation shelf under continuationContents, a different
    // path from the first page's. This one has no token of its own.
    const Value more = json(R"({"continuationContents": {"musicPlaylistShelfContinuation": {}}})");
    more["continuationContents"]["musicPlaylistShelfContinuation"].toMap().insert(u"contents"_s,
                                                                                  List{test::listRow(u"p3"_s)});
    service.answer(u"browse"_s, more, u"P2"_s);
    // The argument has the form in which the section parsers store a continuation: the token P2,
    // named twice in a query suffix.
    const MoreItemsResult next = run(client->getMoreItems(u"&ctoken=P2&continuation=P2"_s));
    EXPECT_EQ(videoIds(next["items"]), QStringList{u"p3"_s});
    // Null marks the last page.
    EXPECT_TRUE(next["continuation"].isNull());

    // A page with another kind of shelf is not taken for an empty playlist. getPlaylistSongs
    // throws here, where getNextSongList would give an empty list for an answer it cannot read.
    service.answer(u"browse"_s, test::singleColumnPage({test::musicShelf(u"Not a playlist"_s, {u"x"_s})}));
    EXPECT_THROW(run(client->getPlaylistSongs(u"PLabc"_s)), ProgramError);
}

TEST_F(WatchNextAndPingsTest, SongDetailsKeepEveryKey) {
    struct Case {
        const char* name;
        const char* answer;
        const char* details;  // "null": none
    };
    // Details always have the same eight keys, and whatever the answer lacks becomes null. Some
    // are renamed: author becomes subtitle and lengthSeconds becomes length, still the text "215"
    // and not a number. The type is mapped, MUSIC_VIDEO_TYPE_ATV to SONG, and a type without a
    // counterpart gives null. Other entries, such as isPrivate, are dropped.
    const Case cases[] = {
        {"all there", R"({"videoDetails": {"videoId": "v1", "title": "Song", "lengthSeconds": "215",
            "channelId": "UC1", "thumbnail": {"thumbnails": [{"url": "https://t/1.jpg"}]}, "viewCount": "42",
            "author": "Artist", "musicVideoType": "MUSIC_VIDEO_TYPE_ATV", "isPrivate": false}})",
         R"({"videoId": "v1", "channelId": "UC1", "title": "Song", "subtitle": "Artist", "length": "215",
             "viewCount": "42", "thumbnails": [{"url": "https://t/1.jpg"}], "type": "SONG"})"},
        {"no artwork, a type of no item", R"({"videoDetails": {"videoId": "v1", "title": "Talk",
            "musicVideoType": "MUSIC_VIDEO_TYPE_PODCAST_EPISODE"}})",
         R"({"videoId": "v1", "channelId": null, "title": "Talk", "subtitle": null, "length": null,
             "viewCount": null, "thumbnails": null, "type": null})"},
        {"no details", R"({"playabilityStatus": {"status": "ERROR"}})", "null"},
        {"details that are not a map", R"({"videoDetails": []})", "null"},
    };
    const auto client = makeClient();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        service.answer(u"player"_s, json(c.answer));
        const std::optional<ItemMap> details = run(client->getSongDetails(u"v1"_s));
        // Missing details are compared as a null value, which keeps them apart from a map whose
        // entries are null.
        EXPECT_EQ(details ? Value(*details) : Value(), json(c.details));
    }
    EXPECT_EQ(service.posted(u"player"_s)[0], test::bodyWithContext(R"({"videoId": "v1"})"));

    service.on("POST", u"/youtubei/v1/player"_s, FakeRoute{.status = 500});
    // A refused request gives the same result as an answer without details, so the caller sees no
    // difference between them.
    EXPECT_EQ(run(client->getSongDetails(u"v1"_s)), std::nullopt);
}

TEST_F(WatchNextAndPingsTest, TheHistoryPingFollowsThePlayersTrackingAddress) {
    const auto client = makeClient();
    // The tracking address points back at the fake's own origin, so the ping lands where the test
    // can inspect it.
    service.answer(u"player"_s, json(QStringLiteral(R"({"playbackTracking": {"videostatsPlaybackUrl": {
        "baseUrl": "%1/api/stats/playback?docid=v1&ei=E1"}}})")
                                         .arg(service.origin())
                                         .toUtf8()
                                         .constData()));
    service.on("GET", u"/api/stats/playback"_s, FakeRoute{.status = 204});

    run(client->addYoutubeHistory(u"v1"_s));
    // The second call repeats the player request as well as the ping; nothing is reused from the
    // first, and the two nonces can be compared.
    run(client->addYoutubeHistory(u"v1"_s));

    // Whole days since the epoch, by integer division through the 86,400,000 milliseconds of a
    // day. The clock is fixed, so the value is the same on each run, and the client is expected to
    // use the day before it.
    const std::int64_t day = test::fixedNow().toMSecsSinceEpoch() / (24 * 3600 * 1000);
    EXPECT_EQ(client->signatureTimestamp(), day - 1);
    // The id is posted as video_id here, whereas getSongDetails posts it as videoId.
    const Value player = test::bodyWithContext(
        QStringLiteral(R"({"playbackContext": {"contentPlaybackContext": {"signatureTimestamp": %1}},
                           "video_id": "v1"})")
            .arg(day - 1)
            .toUtf8()
            .constData());
    EXPECT_EQ(service.posted(u"player"_s), (std::vector<Value>{player, player}));

    const auto pings = service.requestsTo(u"/api/stats/playback"_s);
    // Fatal, because the nonces are indexed as a pair at the end.
    ASSERT_EQ(pings.size(), 2u);
    // ver, c and cpn are added after the query the address already has, so docid and ei must
    // survive in front. cpn is 16 characters from the URL-safe Base64 alphabet, captured here so
    // that the two pings can be compared.
    static const QRegularExpression query(u"^docid=v1&ei=E1&ver=2&c=WEB_REMIX&cpn=([A-Za-z0-9_-]{16})$"_s);
    QStringList nonces;
    for (const auto& ping : pings) {
        const QRegularExpressionMatch match = query.match(QString::fromLatin1(ping.query));
        ASSERT_TRUE(match.hasMatch()) << ping.query.toStdString();
        nonces << match.captured(1);
        // The ping must carry the client's visitor id and cookie, like its other requests.
        EXPECT_EQ(ping.headers.value("X-Goog-Visitor-Id"), "VISITOR");
        EXPECT_EQ(ping.headers.value("cookie"), "CONSENT=YES+1");
    }
    EXPECT_NE(nonces[0], nonces[1]);
}

TEST_F(WatchNextAndPingsTest, AHistoryPingThatCannotGoOnSendsNoPing) {
    struct Case {
        const char* name;
        int status;
        const char* answer;
        bool fails;  // the error reaches the caller, who detaches the ping
    };
    // The outcomes fall into two groups. A refused request or an empty object ends quietly, while
    // an answer that has content but no usable tracking address throws. That is why {} and
    // {"playabilityStatus": {}} behave differently although both lack the address.
    const Case cases[] = {
        {"a refused request", 500, "{}", false},
        {"an empty answer", 200, "{}", false},
        {"an answer without the tracking address", 200, R"({"playabilityStatus": {}})", true},
        {"a tracking address that is no text", 200,
         R"({"playbackTracking": {"videostatsPlaybackUrl": {"baseUrl": 7}}})", true},
    };
    const auto client = makeClient();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        service.server().clearRequests();
        service.on("POST", u"/youtubei/v1/player"_s,
                   FakeRoute{.status = c.status,
                             .headers = HttpHeaders{{"Content-Type", "application/json"}},
                             .body = QByteArray(c.answer)});
        if (c.fails) {
            EXPECT_THROW(run(client->addYoutubeHistory(u"v1"_s)), ProgramError);
        } else {
            EXPECT_NO_THROW(run(client->addYoutubeHistory(u"v1"_s)));
        }
        EXPECT_EQ(service.requests().size(), 1u);  // the player request, no ping
    }
}

TEST_F(WatchNextAndPingsTest, ThePlayingStatsPingWritesTheShortestSeconds) {
    // Anything below a millisecond is cut off, not rounded: 61234999us gives 61.234 and not
    // 61.235. Trailing zeros go, but one decimal stays, so 3600500ms gives 3600.5 and 10s gives
    // 10.0.
    const std::pair<std::chrono::microseconds, const char*> cases[] = {
        {10s, "10.0"},  {61234ms, "61.234"},   {61234999us, "61.234"}, {0us, "0.0"},
        {1ms, "0.001"}, {3600500ms, "3600.5"}, {100ms, "0.1"},
    };
    const auto client = makeClient();
    service.on("GET", u"/api/stats/watchtime"_s, FakeRoute{.status = 204});
    for (const auto& [position, seconds] : cases) {
        service.server().clearRequests();
        EXPECT_EQ(run(client->addPlayingStats(u"v1"_s, position)).status, 204);
        ASSERT_EQ(service.requests().size(), 1u);
        // The query is compared as bytes, so the order of its entries is fixed too.
        EXPECT_EQ(service.requests()[0].query,
                  QByteArray("ns=yt&ver=2&c=WEB_REMIX&cmt=") + seconds + QByteArray("&docid=v1"));
        EXPECT_EQ(service.requests()[0].headers.value("Origin"), service.origin().toUtf8());
    }

    // An id is one query value whatever it holds.
    service.server().clearRequests();
    // The & and = of the id must arrive as %26 and %3D. Left as they are, they would add a second
    // cmt entry to the query.
    run(client->addPlayingStats(u"v1&cmt=0"_s, 1s));
    EXPECT_EQ(service.requests()[0].query, "ns=yt&ver=2&c=WEB_REMIX&cmt=1.0&docid=v1%26cmt%3D0");
    EXPECT_EQ(errorStamp(), 0);
}

// The origin of a loopback port that nothing listens on.
QString closedOrigin() {
    // The server gives up its port when it is destroyed on return, so its address has to be read
    // before that.
    tunora::test::FakeHttpServer gone;
    // Without the trailing slash, paths that start with one can be appended directly, as in
    // "%1/api/stats/playback".
    return gone.baseUrl().toString(QUrl::StripTrailingSlash);
}

// Only the requests a page needs for its content take the page offline: a
// ping that cannot be delivered (its host blocked, the service away) is
// logged and nothing else.
TEST_F(WatchNextAndPingsTest, OnlyContentRequestsThatFailStampTheConnectionError) {
    const QString closed = closedOrigin();
    using Request = std::function<void(DEVuduv&)>;
    // Shared by the four history cases, which differ in where the failure happens and not in the
    // call.
    const Request history = [](DEVuduv& client) { run(client.addYoutubeHistory(u"v1"_s)); };
    struct Case {
        const char* name;
        QString origin;  // the client's; the fake's when empty
        QString visitorId;
        QByteArray playerAnswer;
        Request request;
        bool stamps;
        QStringList logged;  // the start of each line logged
    };
    // Both addresses lead to the closed port, while the player request itself still goes to the
    // fake. The first step therefore succeeds and only the ping fails.
    const QByteArray trackedToClosedHost = QStringLiteral(R"({"playbackTracking": {
        "videostatsPlaybackUrl": {"baseUrl": "%1/api/stats/playback?docid=v1"},
        "videostatsWatchtimeUrl": {"baseUrl": "%1/api/stats/watchtime?docid=v1"}}})")
                                               .arg(closed)
                                               .toUtf8();
    // The purpose of a request decides whether it stamps, not the kind of failure: the same HTML
    // answer stamps for song details and does not for the history ping. playerAnswer matters only
    // where origin is empty, since the other cases never reach the fake. An empty visitor id makes
    // the client fetch one first, so that history case logs a failed GET and then a failed POST.
    const Case cases[] = {
        {"the history's host unreachable",
         {},
         u"VISITOR"_s,
         trackedToClosedHost,
         history,
         false,
         {u"Exception in YTClient::sendGetRequest: "_s}},
        {"a player answer that is not JSON",
         {},
         u"VISITOR"_s,
         "<html>busy</html>",
         history,
         false,
         {u"Exception in YTClient::sendRequest: "_s}},
        {"the history ping's service refused",
         closed,
         u"VISITOR"_s,
         {},
         history,
         false,
         {u"Exception in YTClient::sendRequest: "_s}},
        {"the history ping's visitor id and service refused",
         closed,
         u""_s,
         {},
         history,
         false,
         {u"Exception in YTClient::sendGetRequest: "_s, u"Exception in YTClient::sendRequest: "_s}},
        {"the watch-time ping refused",
         closed,
         u"VISITOR"_s,
         {},
         [](DEVuduv& client) { EXPECT_EQ(run(client.addPlayingStats(u"v1"_s, 10s)).status, 503); },
         false,
         {u"Exception in YTClient::addPlayingStats: "_s}},
        {"a page's request refused",
         closed,
         u"VISITOR"_s,
         {},
         [](DEVuduv& client) { EXPECT_EQ(run(client.browse()), json(R"({"sections": []})")); },
         true,
         {u"Exception in YTClient::sendRequest: "_s}},
        {"song details that are not JSON",
         {},
         u"VISITOR"_s,
         "<html>busy</html>",
         [](DEVuduv& client) { EXPECT_EQ(run(client.getSongDetails(u"v1"_s)), std::nullopt); },
         true,
         {u"Exception in YTClient::sendRequest: "_s}},
        {"a GET refused",
         closed,
         u"VISITOR"_s,
         {},
         [closed](DEVuduv& client) { run(client.sendGetRequest(closed + u"/x"_s, client.headers())); },
         true,
         {u"Exception in YTClient::sendGetRequest: "_s}},
        {"a visitor id's page refused",
         closed,
         u""_s,
         {},
         [](DEVuduv& client) { run(client.resetVisitorId()); },
         true,
         {u"Exception in YTClient::sendGetRequest: "_s}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The stamp is not tied to one client and outlasts each case. Without the reset, a stamp
        // left by an earlier case would fail the later ones that expect 0.
        YTClient::lastConnectionErrorTime().setValue(0);
        service.on("POST", u"/youtubei/v1/player"_s,
                   FakeRoute{.headers = HttpHeaders{{"Content-Type", "application/json"}}, .body = c.playerAnswer});
        // A fresh copy for each case, so that a closed origin does not carry over to the next.
        ServiceConfig config = service.config();
        if (!c.origin.isEmpty()) {
            config.origin = c.origin;
        }
        const auto client = makeClient(config, c.visitorId);
        // Capturing starts after the client is made and before the request, so the lines counted
        // below are those of the request.
        test::LogCapture log("devuduv");

        c.request(*client);

        // The client runs on the fixed clock, so the stamp can be compared exactly and not just as
        // different from 0.
        EXPECT_EQ(errorStamp(), c.stamps ? test::fixedNow().toMSecsSinceEpoch() : 0);
        // Fatal, because the loop indexes the messages by the expected count. An extra line fails
        // here too.
        ASSERT_EQ(log.messages().size(), c.logged.size()) << log.messages().join(u'\n').toStdString();
        for (qsizetype i = 0; i < c.logged.size(); ++i) {
            // Only the start is compared: it names the method that failed, while the rest is the
            // text of the error itself.
            EXPECT_TRUE(log.messages()[i].startsWith(c.logged[i])) << log.messages()[i].toStdString();
        }
    }
}

}  // namespace
}  // namespace tunora::devuduv
