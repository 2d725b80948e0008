/*
 * Drives the loading of a video's watch page, the reading of its cookies and configuration, and
 * the player request built from it, and checks both the parsed results and the exact requests a
 * fake server receives. Tests about headers, retries and failures go through WatchPage::get, while
 * pageOf skips the network where only parsing matters. The player request tests share
 * requestPlayer, which builds a page, posts through VideoController and returns what arrived. A
 * test that needs a server makes its own, so recorded requests do not carry over; within a test
 * clearRequests must come before the next count. Player responses are parsed from literal JSON
 * without a server.
 */
#include "youtube_unspool/reverse_engineering/watch_page.h"
#include "youtube_unspool/reverse_engineering/html_document.h"
#include "youtube_unspool/reverse_engineering/video_controller.h"

#include "platform/json/json.h"
#include "youtube_unspool/exceptions/errors.h"
#include "youtube_unspool/exceptions/youtube_unspool_exception.h"
#include "youtube_unspool/reverse_engineering/youtube_http_client.h"

#include "support/event_loop.h"
#include "support/fake_http_server.h"
#include "unspool_test_kit.h"

#include <gtest/gtest.h>

namespace tunora::unspool {
namespace {

using namespace std::chrono_literals;
using tunora::test::FakeHttpServer;
using tunora::test::FakeRoute;

const VideoId kVideo(QStringLiteral("dQw4w9WgXcQ"));
using test::kConfig;
using test::page;
using test::watchPageHtml;

// Makes a page from markup without sending anything. With an empty cookie text the page has just
// the fixed cookies PREF, SOCS and GPS, which is why the player requests below carry exactly
// those.
WatchPage pageOf(const QString& html) {
    return WatchPage(std::make_shared<HtmlDocument>(html), WatchPage::parseCookies(QString()));
}

TEST(HtmlDocument, ReaderFailuresAreFormatErrorsHere) {
    // Nothing but a stray end tag: the reader makes no tree at all.
    try {
        // The document is built inside the lambda so that its failure happens while readingHtml is
        // on the stack and can be turned into HtmlError. A document built beforehand would throw
        // before readingHtml was entered.
        readingHtml([] { return std::make_shared<HtmlDocument>(QStringLiteral("</a=b/")); });
        ADD_FAILURE();
    } catch (const HtmlError& e) {
        // 17 is the length of "FormatException: " with its colon and space. Comparing only the
        // prefix leaves the reader free to word the rest.
        EXPECT_EQ(e.toString().left(17), QStringLiteral("FormatException: "));
        // The reader's own failure stays attached, so the cause is not lost in the conversion.
        EXPECT_TRUE(e.inner());
    }
    // Other failures pass unchanged.
    EXPECT_THROW(readingHtml([] { return HtmlDocument(QString()).select(u"li[[").size(); }),
                 ProgramError);
}

TEST(WatchPage, LoadsThePageWithItsOwnHeaders) {
    FakeHttpServer server;
    YoutubeHttpClient client(test::fakeConfig(server));
    // The second cookie's expires date has a comma followed by a space, which must not be taken
    // for the start of another cookie.
    server.on("GET", QStringLiteral("/watch"),
              page(watchPageHtml(), {"YSC=abc; path=/; secure",
                                     "VISITOR_INFO1_LIVE=xyz; expires=Mon, 01 Jan 2029 "
                                     "00:00:00 GMT; path=/",
                                     "PREF=f6=8; path=/"}));

    const WatchPage watchPage = tunora::test::run(WatchPage::get(client, kVideo));
    // The server's PREF=f6=8 is overwritten by the fixed PREF=hl=en but keeps its third place.
    // SOCS and GPS were not in the answer, so they are appended after it.
    EXPECT_EQ(watchPage.cookieString(),
              QStringLiteral("YSC=abc; VISITOR_INFO1_LIVE=xyz; PREF=hl=en; SOCS=CAI; GPS=1"));
    EXPECT_EQ(watchPage.ytCfg()["STS"].toInteger(), 20000);

    // Fatal on purpose: the next line indexes the list and needs an entry to be there.
    ASSERT_EQ(server.requests().size(), 1u);
    const auto& request = server.requests()[0];
    EXPECT_EQ(request.query, "v=dQw4w9WgXcQ&bpctr=9999999999&has_verified=1&hl=en");
    // The names are gathered in the order received, so a header that is added, missing or moved
    // fails the comparison.
    QList<QByteArray> names;
    for (const auto& [name, value] : request.headers) {
        names << name;
    }
    EXPECT_EQ(names, (QList<QByteArray>{"Host", "User-Agent", "Accept", "Accept-Language",
                                        "Sec-Fetch-Mode", "Cookie"}));
    EXPECT_EQ(request.headers.value("Accept"),
              "text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8");
    EXPECT_EQ(request.headers.value("Accept-Language"), "en-us,en;q=0.5");
    // The cookie sent with the request differs from the string kept on the page: its PREF also
    // carries tz=UTC.
    EXPECT_EQ(request.headers.value("Cookie"), "PREF=hl=en&tz=UTC; SOCS=CAI; GPS=1");
}

TEST(WatchPage, AnAnswerWithoutCookiesHasTheFixedOnes) {
    FakeHttpServer server;
    YoutubeHttpClient client(test::fakeConfig(server));
    server.on("GET", QStringLiteral("/watch"), page(watchPageHtml()));
    EXPECT_EQ(tunora::test::run(WatchPage::get(client, kVideo)).cookieString(),
              QStringLiteral("PREF=hl=en; SOCS=CAI; GPS=1"));
}

TEST(WatchPage, CookiesOfJoinedSetCookieFields) {
    // Each pair is the joined field text and the resulting cookie string. In the third case GPS=0
    // becomes the fixed GPS=1 but stays first, and the later aa=3 replaces aa=1 in place; PREF and
    // SOCS are then appended, giving "GPS=1; aa=3; PREF=hl=en; SOCS=CAI".
    const std::pair<const char*, const char*> cases[] = {
        {"aa=1; path=/,bb=2; path=/", "aa=1; bb=2; PREF=hl=en; SOCS=CAI; GPS=1"},
        // A name must follow the comma directly.
        {"aa=1; path=/, bb=2; path=/", "aa=1; PREF=hl=en; SOCS=CAI; GPS=1"},
        {"GPS=0; path=/,aa=1; path=/,aa=3;", "GPS=1; aa=3; PREF=hl=en; SOCS=CAI"},
        {"", "PREF=hl=en; SOCS=CAI; GPS=1"},
    };
    for (const auto& [setCookie, expected] : cases) {
        // An empty document is enough, because the cookie string depends on the parsed cookies
        // alone.
        WatchPage watchPage(std::make_shared<HtmlDocument>(QString()),
                            WatchPage::parseCookies(QLatin1String(setCookie)));
        EXPECT_EQ(watchPage.cookieString(), QLatin1String(expected)) << setCookie;
    }
}

TEST(WatchPage, ABrokenPageIsRetriedAnUnavailableVideoIsNot) {
    FakeHttpServer server;
    test::Pauses pauses;
    YoutubeHttpClient client(test::fakeConfig(server, &pauses));

    // Without its player element, or not even HTML the reader can make a
    // document of.
    for (const QString& html : {watchPageHtml(kConfig, false), QStringLiteral("</a=b/")}) {
        // Requests and pauses add up across the loop. Without clearing both, the second page would
        // be counted on top of the first one's five requests and four pauses.
        server.clearRequests();
        pauses.clear();
        server.on("GET", QStringLiteral("/watch"), page(html));
        try {
            tunora::test::run(WatchPage::get(client, kVideo));
            ADD_FAILURE() << html.toStdString();
        } catch (const TransientFailureException& e) {
            // Both pages end with the same message: a reader failure counts as a broken page and
            // does not leave get as an HtmlError.
            EXPECT_EQ(e.message(), QStringLiteral("Video watch page is broken."));
        }
        // Five attempts have four gaps between them, so no pause follows the last failure.
        EXPECT_EQ(server.requests().size(), 5u);
        EXPECT_EQ(pauses.size(), 4u);
    }

    server.clearRequests();
    // This page has its player element but no og:url, so it is whole and says that the video is
    // unavailable.
    server.on("GET", QStringLiteral("/watch"), page(watchPageHtml(kConfig, true, false)));
    try {
        tunora::test::run(WatchPage::get(client, kVideo));
        FAIL();
    } catch (const VideoUnavailableException& e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Video 'dQw4w9WgXcQ' is unavailable\n")));
    }
    // An unavailable video is a final verdict about the video, not about the page, so one request
    // must be enough.
    EXPECT_EQ(server.requests().size(), 1u);

    server.clearRequests();
    FakeRoute limited;
    limited.status = 429;
    server.on("GET", QStringLiteral("/watch"), limited);
    EXPECT_THROW(tunora::test::run(WatchPage::get(client, kVideo)), RequestLimitExceededException);
    // Status 429 is retried as well, but the attempts end at three and not at the five of a broken
    // page.
    EXPECT_EQ(server.requests().size(), 3u);
}

TEST(WatchPage, ConfigurationFromThePage) {
    EXPECT_EQ(
        pageOf(watchPageHtml(QStringLiteral(R"({"A":"x<y&z","B":[1,2]})"))).ytCfg().toMap().keys(),
        QStringList({"A", "B"}));
    // The "<" and "&" inside the string must reach the JSON parser as written, neither opening a
    // tag nor being read as an entity.
    EXPECT_EQ(pageOf(watchPageHtml(QStringLiteral(R"({"A":"x<y&z"})"))).ytCfg()["A"].toText(),
              QStringLiteral("x<y&z"));
    // The two failures differ: a page with no configuration is a ProgramError, while a
    // configuration that is found but has a key without a value is a JsonError.
    EXPECT_THROW(pageOf(QStringLiteral("<html><body></body></html>")).ytCfg(), ProgramError);
    EXPECT_THROW(pageOf(watchPageHtml(QStringLiteral(R"({"A":})"))).ytCfg(), JsonError);
}

TEST(WatchPage, VerdictsOnThePage) {
    // The two verdicts are independent. A page is ok when its body contains an element with the
    // player id, and the video is available when a meta element has the property og:url. The bare
    // meta elements below have no content attribute, so the property alone decides.
    struct Case {
        const char* name;
        QString html;
        bool ok;
        bool available;
    };
    const Case cases[] = {
        {"WholePage", watchPageHtml(), true, true},
        {"NoPlayer", watchPageHtml(kConfig, false), false, true},
        {"NoOgUrl", watchPageHtml(kConfig, true, false), true, false},
        // The body must hold the player element, not be it.
        {"BodyIsThePlayer",
         QStringLiteral(R"(<html><head><meta property="og:url"></head><body id="player"></body>)"
                        R"(</html>)"),
         false, true},
        {"Frameset",
         QStringLiteral(R"(<html><head><meta property="og:url"></head><frameset id="player">)"
                        R"(<frame src="a.html"></frameset></html>)"),
         false, true},
        {"OtherOgProperty",
         QStringLiteral(
             R"(<html><head><meta property="og:title"></head><body><div id="player"></div>)"
             R"(</body></html>)"),
         true, false},
    };
    for (const Case& c : cases) {
        const WatchPage watchPage = pageOf(c.html);
        // These checks are not fatal, so one wrong verdict does not hide the other cases; the
        // streamed name tells which row failed.
        EXPECT_EQ(watchPage.isOk(), c.ok) << c.name;
        EXPECT_EQ(watchPage.isVideoAvailable(), c.available) << c.name;
    }
}

// The player request of one context, as the fake server received it.
struct PlayerRequest {
    Value body;
    HttpHeaders headers;
    QByteArray query;
};

// Sends one player request for the given configuration and returns it as received. A default
// context has a null payload, which here means the ANDROID_VR context; it cannot be a default
// argument because it needs the address of the server made in this function. A context with a
// payload is used as it is.
PlayerRequest requestPlayer(const QString& ytCfg, YoutubeApiClient context = {}) {
    FakeHttpServer server;
    YoutubeHttpClient client(test::fakeConfig(server));
    FakeRoute answer;
    answer.headers.add("Content-Type", "application/json");
    answer.body = R"({"playabilityStatus":{"status":"OK"}})";
    server.on("POST", QStringLiteral("/youtubei/v1/player"), answer);
    if (context.payload.isNull()) {
        context = YoutubeApiClient::androidVrContext(server.baseUrl());
    }
    VideoController controller(client);
    const WatchPage watchPage = pageOf(watchPageHtml(ytCfg));
    const PlayerResponse response =
        tunora::test::run(controller.getPlayerResponse(kVideo, context, watchPage));
    EXPECT_TRUE(response.isVideoPlayable());
    EXPECT_EQ(server.requests().size(), 1u);
    const auto& request = server.requests().at(0);
    // The server's record is const here, so the removals work on a copy. Host varies with the
    // server's port and Content-Length with the body, and neither belongs in the header
    // comparison.
    HttpHeaders headers = request.headers;
    headers.remove("Host");
    headers.remove("Content-Length");
    return {parseJson(QByteArrayView(request.body)), headers, request.query};
}

TEST(PlayerRequest, CarriesTheContextThePageAndTheSignatureTimestamp) {
    const PlayerRequest request = requestPlayer(kConfig);
    EXPECT_EQ(request.query, "prettyPrint=false");
    // The body is compared as text, so the order of keys counts too. STS, which the page gives as
    // the integer 20000, goes out as the string "20000".
    EXPECT_EQ(
        writeJson(request.body),
        QByteArray(
            R"({"context":{"client":{"clientName":"ANDROID_VR","clientVersion":"1.56.21",)"
            R"("deviceModel":"Quest 3","osVersion":"12","osName":"Android","androidSdkVersion":"32",)"
            R"("hl":"en","timeZone":"UTC","utcOffsetMinutes":0}},"videoId":"dQw4w9WgXcQ",)"
            R"("playbackContext":{"contentPlaybackContext":{"html5Preference":"HTML5_PREF_WANTS",)"
            R"("signatureTimestamp":"20000"}}})"));
    QList<QByteArray> names;
    for (const auto& [name, value] : request.headers) {
        names << name;
    }
    // The lower-case names at the end are the client's defaults, added after the request's own
    // headers. No default cookie joins them, because the request already has a Cookie.
    EXPECT_EQ(names,
              (QList<QByteArray>{"X-Youtube-Client-Name", "X-Youtube-Client-Version",
                                 "X-Goog-Visitor-Id", "Origin", "Sec-Fetch-Mode", "Content-Type",
                                 "Cookie", "user-agent", "accept", "accept-language"}));
    EXPECT_EQ(request.headers.value("X-Youtube-Client-Name"), "ANDROID_VR");
    EXPECT_EQ(request.headers.value("X-Youtube-Client-Version"), "1.56.21");
    EXPECT_EQ(request.headers.value("X-Goog-Visitor-Id"), "CgtWaXNpdG9y");
    // Only the prefix is fixed, since the port differs from server to server.
    EXPECT_TRUE(request.headers.value("Origin").startsWith("http://127.0.0.1:"));
    EXPECT_EQ(request.headers.value("Cookie"), "PREF=hl=en; SOCS=CAI; GPS=1");
}

TEST(PlayerRequest, WithoutSignatureTimestampHasNoPlaybackContext) {
    // Visitor data is required and therefore present, but STS is left out. The whole
    // playbackContext must then be absent, not sent with an empty timestamp.
    const PlayerRequest request =
        requestPlayer(QStringLiteral(R"({"INNERTUBE_CONTEXT":{"client":{"visitorData":"V"}}})"));
    EXPECT_EQ(request.body.toMap().keys(), QStringList({"context", "videoId"}));
}

TEST(PlayerRequest, ContextHeadersReplaceTheBuiltOnes) {
    YoutubeApiClient context =
        YoutubeApiClient::androidVrContext(QUrl(QStringLiteral("http://unused.invalid")));
    // The host "unused.invalid" cannot resolve, yet requestPlayer still expects the request at the
    // fake server. A header added to the context must win over the Origin the controller would
    // build.
    context.headers.add("Origin", "https://other.example");
    const PlayerRequest request = requestPlayer(kConfig, context);
    // values lists every field of that name, so a second Origin beside the replacement would fail
    // here, where value might hide it.
    EXPECT_EQ(request.headers.values("Origin"), QList<QByteArray>{"https://other.example"});
    EXPECT_EQ(writeJson(context.toJson()["headers"]),
              QByteArray(R"({"Origin":"https://other.example"})"));
}

TEST(PlayerRequest, AConfigurationWithoutVisitorDataIsAProgramError) {
    FakeHttpServer server;
    YoutubeHttpClient client(test::fakeConfig(server));
    VideoController controller(client);
    // "{}" is valid configuration text, so the failure comes from the absent visitor data and not
    // from parsing. It must come before anything is sent, as the empty request list confirms.
    EXPECT_THROW(tunora::test::run(controller.getPlayerResponse(
                     kVideo, YoutubeApiClient::androidVrContext(server.baseUrl()),
                     pageOf(watchPageHtml(QStringLiteral("{}"))))),
                 ProgramError);
    EXPECT_TRUE(server.requests().empty());
}

TEST(PlayerResponse, PlayabilityAndPreview) {
    const auto parse = [](const char* json) {
        return PlayerResponse::parse(QString::fromUtf8(json));
    };

    // An empty streamingData is a valid answer: the stream lists are empty and the optional values
    // have nothing in them, but nothing throws.
    const PlayerResponse empty =
        parse(R"({"playabilityStatus":{"status":"OK"},"streamingData":{}})");
    EXPECT_TRUE(empty.isVideoPlayable());
    EXPECT_TRUE(empty.muxedStreams().empty());
    EXPECT_TRUE(empty.adaptiveStreams().empty());
    EXPECT_TRUE(empty.streams().empty());
    EXPECT_EQ(empty.previewVideoId(), std::nullopt);
    EXPECT_EQ(empty.videoPlayabilityError(), std::nullopt);

    const PlayerResponse unplayable =
        parse(R"({"playabilityStatus":{"status":"LOGIN_REQUIRED","reason":"Sign in"}})");
    EXPECT_FALSE(unplayable.isVideoPlayable());
    EXPECT_EQ(unplayable.videoPlayabilityError(), QStringLiteral("Sign in"));

    // The id sits between two other parameters, so playerVars has to be split as a query:
    // "autoplay=1&video_id=abcdefghijk&x=y" must give "abcdefghijk" with no neighbour attached.
    EXPECT_EQ(
        parse(R"({"playabilityStatus":{"status":"UNPLAYABLE","errorScreen":{"ypcTrailerRenderer":)"
              R"({"playerVars":"autoplay=1&video_id=abcdefghijk&x=y"}}}})")
            .previewVideoId(),
        QStringLiteral("abcdefghijk"));
    // There is no status here, so the preview id must be found from errorScreen alone.
    EXPECT_EQ(
        parse(R"({"playabilityStatus":{"errorScreen":{"playerLegacyDesktopYpcTrailerRenderer":)"
              R"({"trailerVideoId":"trailer0001"}}}})")
            .previewVideoId(),
        QStringLiteral("trailer0001"));
    // "x=1&video_id=abcdefghijk&y=2" in Base64 with "-" and "_" for "+" and "/".
    const QString encoded =
        QString::fromLatin1(QByteArray("\xfb\xff x=1&video_id=abcdefghijk&y=2").toBase64())
            .replace('+', '-')
            .replace('/', '_');
    // The leading bytes FB FF and the space encode as "+/8g", which the replacements turn into
    // "-_8g", so both substituted characters really occur in the input. Their decoded bytes come
    // before "x=1" and must not disturb the search for video_id.
    EXPECT_EQ(PlayerResponse(Map{{"playabilityStatus",
                                  Map{{"errorScreen", Map{{"ypcTrailerRenderer",
                                                           Map{{"playerResponse", encoded}}}}}}}})
                  .previewVideoId(),
              QStringLiteral("abcdefghijk"));
    // Text that is not Base64 throws; it is not treated as a response without a preview.
    EXPECT_THROW(
        parse(
            R"({"playabilityStatus":{"errorScreen":{"ypcTrailerRenderer":{"playerResponse":"!!"}}}})")
            .previewVideoId(),
        FormatError);

    EXPECT_THROW(parse(R"({"streamingData":{}})").playabilityStatus(), ProgramError);
    // Well-formed JSON that is not an object is a ProgramError, whereas text that breaks off is a
    // JsonError.
    EXPECT_THROW(parse("[1]"), ProgramError);
    EXPECT_THROW(parse("{"), JsonError);
}

}  // namespace
}  // namespace tunora::unspool
