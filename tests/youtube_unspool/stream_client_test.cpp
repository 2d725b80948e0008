/*
 * Resolves a video's streams through the whole client against a local server, and checks the
 * streams found, the text of failures and the requests made. Service joins the server, a clock
 * that the pauses move and the client configured to use both; its helpers install the routes and
 * resolve() runs getManifest() to its end. The tests rely on a later route replacing an earlier
 * one, so they call playable() first and then override the one answer they are about. outcome()
 * turns success and failure alike into text, which lets one table cover both.
 */
#include "youtube_unspool/youtube_unspool.h"

#include "tunora/build_config.h"
#include "youtube_unspool/exceptions/errors.h"
#include "youtube_unspool/exceptions/youtube_unspool_exception.h"

#include "support/event_loop.h"
#include "support/fake_http_server.h"
#include "support/fixtures.h"
#include "unspool_test_kit.h"

#include <gtest/gtest.h>

#include <functional>

namespace tunora::unspool {
namespace {

using tunora::test::FakeHttpServer;
using tunora::test::FakeRoute;

const VideoId kVideo(QStringLiteral("dQw4w9WgXcQ"));
const QString kPlayerPath = QStringLiteral("/youtubei/v1/player");

// The formats of a playable answer: a muxed stream first (the one probed),
// then two audio-only streams, the second without a stated length.
const char* const kFormats = R"(
  "formats": [
    {"itag": 18, "url": "$ORIGIN/muxed?ratebypass=yes", "mimeType": "video/mp4; codecs=\"avc1.42001E, mp4a.40.2\"",
     "bitrate": 500000, "width": 640, "height": 360, "fps": 30, "qualityLabel": "360p", "contentLength": "1000"}],
  "adaptiveFormats": [
    {"itag": 140, "url": "$ORIGIN/a140", "mimeType": "audio/mp4; codecs=\"mp4a.40.2\"", "bitrate": 130000,
     "contentLength": "2000"},
    {"itag": 251, "url": "$ORIGIN/a251", "mimeType": "audio/webm; codecs=\"opus\"", "bitrate": 150000}])";

// What streamsText() gives for playable() alone. The last field of an audio-only stream is the
// name of its audio track, "null" here because these formats have none.
const QString kPlayableStreams = QStringLiteral(
    "Muxed (18 | 640x360p30 | mp4); Audio-only (140 | mp4 | null); Audio-only (251 | webm | null)");

FakeRoute json(QByteArray body, int status = 200) {
    FakeRoute route;
    route.status = status;
    route.headers.add("Content-Type", "application/json");
    route.body = std::move(body);
    return route;
}

// An answer with a status and nothing else, for routes whose failure is the point.
FakeRoute status(int code) {
    FakeRoute route;
    route.status = code;
    return route;
}

// Answers in turn with each of `answers`, the last one for good.
FakeRoute inTurn(std::vector<FakeRoute> answers) {
    // The list and the position are shared pointers so that copies of the handler go on with the
    // same sequence instead of each starting over.
    auto list = std::make_shared<const std::vector<FakeRoute>>(std::move(answers));
    auto next = std::make_shared<std::size_t>(0);
    FakeRoute route;
    route.handler = [list, next](const HttpServerRequest&, HttpResponder& responder) {
        // The index stops at the last element: with two answers, the third request and those after
        // it get the second one again. The list must hold at least one answer, since there is no
        // element to fall back on otherwise.
        const FakeRoute& answer = (*list)[std::min(*next, list->size() - 1)];
        ++*next;
        return responder.send(answer.status, answer.headers, answer.body);
    };
    return route;
}

struct Service;
// Declared ahead because Service::config() calls it; the body has to wait until Service is
// complete.
Task<> pass(Service* service, std::chrono::milliseconds duration);

// The video service on the fake server and a client that resolves from it.
// Every loopback address whose path starts with "/sorry/" is on the
// rate-limit page. The resolution's clock moves only with the pauses, which
// take no time; `tune` may change the configuration.
struct Service {
    using Tune = std::function<void(UnspoolConfig&)>;

    // config() runs while the members are being initialized. It reads the server and hands out
    // callbacks on this object, so unspool has to stay the last member: it is then built after the
    // server, the pauses and the clock, and destroyed before them.
    explicit Service(const Tune& tune = {}) : unspool(config(tune)) {}

    FakeHttpServer server;
    // Set by serveFixture() and read by the test body after the routes have been arranged.
    bool fixturesMissing = false;
    test::Pauses pauses;
    std::chrono::steady_clock::time_point now{};
    YoutubeUnspool unspool;

    UnspoolConfig config(const Tune& tune) {
        UnspoolConfig c = test::fakeConfig(server);
        c.rateLimitDomain = QStringLiteral("0.0.1");
        // The callbacks hold a pointer to this Service, so it must not be copied or moved once it
        // is built.
        c.clock = [this] { return now; };
        c.pause = [this](std::chrono::milliseconds duration) { return pass(this, duration); };
        // Runs last so that it can override the settings above, as the deadline test does with the
        // clock.
        if (tune) {
            tune(c);
        }
        return c;
    }

    YoutubeApiClient androidVr() const {
        return YoutubeApiClient::androidVrContext(server.baseUrl());
    }

    // The text is taken by value because replace() changes it in place. A plain replacement also
    // leaves percent escapes such as "%3D" alone, which arg() might take for place markers.
    QByteArray withOrigin(QString text) const {
        return text.replace(QStringLiteral("$ORIGIN"), server.baseUrl().toString()).toUtf8();
    }

    // The answer of the player request; `streamingData` is the content of
    // that object, "$ORIGIN" standing for the server's origin.
    void player(const char* status, const QString& streamingData = QString()) {
        // The status is the text of a whole JSON object, not just a word such as "OK". Both texts
        // go in through a single arg() call, so a percent sign and digit within the first is not
        // filled in by the second.
        server.on("POST", kPlayerPath,
                  json(withOrigin(QStringLiteral(R"({"playabilityStatus":%1,"streamingData":{%2}})")
                                      .arg(QLatin1String(status), streamingData))));
    }

    // A watch page, the player answer with kFormats plus `more`, and the
    // stream addresses.
    void playable(const QString& more = QString()) {
        server.on("GET", QStringLiteral("/watch"), test::page(test::watchPageHtml()));
        // The additions follow kFormats directly inside the same JSON object, so `more` has to
        // begin with a comma or be empty.
        player(R"({"status":"OK"})", QLatin1String(kFormats) + more);
        FakeRoute stream;
        stream.body = QByteArray(3000, 's');
        // These routes are for GET. A test that wants the probe to fail adds its own route for
        // HEAD on /muxed.
        for (const char* path : {"/muxed", "/a140", "/a251"}) {
            server.on("GET", QLatin1String(path), stream);
        }
    }

    // Without the recorded answers the case is skipped (fixturesMissing).
    void serveFixture(const QString& path, const QString& fixture) {
        if (!tunora::test::sharedFixturesPresent()) {
            // GTEST_SKIP() returns just from the function it stands in, so this helper leaves a
            // flag and the test body does the skipping.
            fixturesMissing = true;
            return;
        }
        FakeRoute route;
        route.body = tunora::test::readFixture(tunora::test::sharedFixture(fixture));
        server.on("GET", path, route);
    }

    // Runs the coroutine on the event loop until it ends; a failure comes out of this call as an
    // exception.
    StreamManifest resolve(std::vector<YoutubeApiClient> contexts) {
        return tunora::test::run(
            unspool.videos().streamClient().getManifest(kVideo, std::move(contexts)));
    }
    StreamManifest resolve() { return resolve({androidVr()}); }

    // Counts the recorded requests of one method. An empty path stands for any path, which is how
    // the HEAD requests to different streams are added up.
    std::size_t count(const char* method, const QString& path = QString()) const {
        return std::size_t(std::count_if(
            server.requests().begin(), server.requests().end(), [&](const auto& request) {
                return request.method == method && (path.isEmpty() || request.path == path);
            }));
    }
};

Task<> pass(Service* service, std::chrono::milliseconds duration) {
    // Recording the pause and moving the clock together lets a deadline run out in a test without
    // real waiting.
    service->pauses.push_back(duration);
    service->now += duration;
    co_return;
}

QString streamsText(const StreamManifest& manifest) {
    QStringList texts;
    for (const auto& stream : manifest.streams()) {
        texts << stream->toString();
    }
    return texts.join(QStringLiteral("; "));
}

// The streams found, or the failure's text ("ClassName: message").
QString outcome(Service& service, std::vector<YoutubeApiClient> contexts = {}) {
    // An empty list here means the usual context. A test about having no contexts at all has to
    // call resolve({}) instead.
    if (contexts.empty()) {
        contexts.push_back(service.androidVr());
    }
    // The handlers go from the special to the general. The library's own failures get their class
    // name in front; other errors, such as a missing JSON value, come through the second handler
    // with the text they give themselves.
    try {
        return streamsText(service.resolve(std::move(contexts)));
    } catch (const YoutubeUnspoolException& e) {
        return e.className() + QStringLiteral(": ") + e.message();
    } catch (const Error& e) {
        return e.toString();
    }
}

// One arrangement of the server with the result expected of it. The outcome is checked at both
// ends because some messages have variable text, such as a request dump, in between; an empty
// outcomeEnd matches everything. `arrange` is a plain function pointer, so the lambdas in the
// table cannot capture.
struct ResolutionCase {
    const char* name;
    void (*arrange)(Service&);
    QString outcomeStart;
    QString outcomeEnd;
    // The requests made: watch pages, player requests, HEAD requests (the
    // probes and the length requests); the pauses between attempts.
    std::size_t watchPages, playerRequests, heads, pauses;
};

void PrintTo(const ResolutionCase& c, std::ostream* out) { *out << c.name; }

class Resolution : public ::testing::TestWithParam<ResolutionCase> {};

TEST_P(Resolution, Outcome) {
    const ResolutionCase& c = GetParam();
    Service service;
    c.arrange(service);
    // Has to come after arrange(), which is where a missing fixture is noticed, and before the
    // resolution, which would otherwise run without its route.
    if (service.fixturesMissing) {
        GTEST_SKIP() << tunora::test::sharedFixturesMissing();
    }
    const QString result = outcome(service);
    EXPECT_TRUE(result.startsWith(c.outcomeStart)) << result.toStdString();
    EXPECT_TRUE(result.endsWith(c.outcomeEnd)) << result.toStdString();
    EXPECT_EQ(service.count("GET", QStringLiteral("/watch")), c.watchPages);
    EXPECT_EQ(service.count("POST", kPlayerPath), c.playerRequests);
    // No path is given, so length requests and probes are counted together.
    EXPECT_EQ(service.count("HEAD"), c.heads);
    EXPECT_EQ(service.pauses.size(), c.pauses);
}

// Begins with a comma because it is appended to kFormats; player() later replaces "$ORIGIN" with
// the server's address.
const QString kRecordedDash = QStringLiteral(R"(,"dashManifestUrl":"$ORIGIN/dash")");
const QString kRecordedHls = QStringLiteral(R"(,"hlsManifestUrl":"$ORIGIN/hls")");

INSTANTIATE_TEST_SUITE_P(
    Table, Resolution,
    ::testing::Values(
        // One length request (251) and the probe of the first stream.
        ResolutionCase{"Playable", [](Service& s) { s.playable(); }, kPlayableStreams, "", 1, 1, 2,
                       0},
        ResolutionCase{"Unplayable",
                       [](Service& s) {
                           s.playable();
                           // Replaces the player's answer with one that has no formats. The status
                           // alone decides, after one page and one player request and with no
                           // stream address asked.
                           s.player(R"({"status":"UNPLAYABLE","reason":"This video is private."})");
                       },
                       "VideoUnplayableException: Video 'dQw4w9WgXcQ' is unplayable.\n",
                       "\nReason: This video is private.", 1, 1, 0, 0},
        ResolutionCase{"UnplayableWithoutReason",
                       [](Service& s) {
                           s.playable();
                           // Without a reason the message still ends in its "Reason: " line, with
                           // nothing after it.
                           s.player(R"({"status":"LOGIN_REQUIRED"})");
                       },
                       "VideoUnplayableException: Video 'dQw4w9WgXcQ' is unplayable.\n",
                       "\nReason: ", 1, 1, 0, 0},
        ResolutionCase{"PaidWithPreview",
                       [](Service& s) {
                           s.playable();
                           // The preview's id is read out of the query-style text in playerVars:
                           // "video_id=trailer0001" gives trailer0001.
                           s.player(R"({"status":"UNPLAYABLE","errorScreen":{"ypcTrailerRenderer":)"
                                    R"({"playerVars":"video_id=trailer0001"}}})");
                       },
                       "VideoRequiresPurchaseException: Video `dQw4w9WgXcQ` is unplayable because "
                       "it requires purchase.\n",
                       "There is a preview video available: `trailer0001`.", 1, 1, 0, 0},
        // Payment is asked about before playability.
        ResolutionCase{"PaymentRequired",
                       [](Service& s) {
                           s.playable();
                           // The status is OK and the formats are there, so the wording of the
                           // reason is what leads to the purchase failure.
                           s.player(R"({"status":"OK","reason":"This video requires payment."})",
                                    QLatin1String(kFormats));
                       },
                       "VideoRequiresPurchaseException: Video `dQw4w9WgXcQ` is unplayable because "
                       "it requires purchase.",
                       "requires purchase.", 1, 1, 0, 0},
        ResolutionCase{"NoPlayableStream",
                       [](Service& s) {
                           s.playable();
                           // The one format states no address, so it makes no stream. The failure
                           // is not retried: one page, one player request.
                           s.player(R"({"status":"OK"})",
                                    R"("adaptiveFormats":[{"itag":140,"mimeType":"audio/mp4"}])");
                       },
                       "VideoUnavailableException: Video \"dQw4w9WgXcQ\" does not contain any "
                       "playable streams.",
                       "streams.", 1, 1, 0, 0},
        ResolutionCase{"AnswerWithoutStatus",
                       [](Service& s) {
                           s.playable();
                           // An empty status object, unlike a refusal, is an answer that cannot be
                           // read, and this too ends after one attempt.
                           s.player("{}");
                       },
                       "Missing required value: playabilityStatus.status", "", 1, 1, 0, 0},
        // Every attempt loads its own page and answer, until the budget is spent.
        ResolutionCase{"ProbeRefused",
                       [](Service& s) {
                           s.playable();
                           // The refusal costs 1 of the budget of 5, so five attempts are made.
                           // Each sends two HEAD requests, the length of 251 and the probe of 18,
                           // which makes 10, with 4 pauses between the attempts.
                           s.server.on("HEAD", QStringLiteral("/muxed"), status(403));
                       },
                       "YoutubeUnspoolException: Video dQw4w9WgXcQ returned 403 (stream: 18)", "",
                       5, 5, 10, 4},
        ResolutionCase{
            "ProbeRefusedOnce",
            [](Service& s) {
                s.playable();
                // The second attempt starts again from the watch page, which doubles every count:
                // 2 pages, 2 player requests and 4 HEAD requests around one pause.
                s.server.on("HEAD", QStringLiteral("/muxed"), inTurn({status(403), status(200)}));
            },
            kPlayableStreams, "", 2, 2, 4, 1},
        ResolutionCase{"ProbeNotFound",
                       [](Service& s) {
                           s.playable();
                           // Unlike a 403, a 404 to the probe does not count against the streams:
                           // they are returned from the first attempt.
                           s.server.on("HEAD", QStringLiteral("/muxed"), status(404));
                       },
                       kPlayableStreams, "", 1, 1, 2, 0},
        ResolutionCase{"ProbeServerError",
                       [](Service& s) {
                           s.playable();
                           // A server error to the probe is let pass as well, without a retry.
                           s.server.on("HEAD", QStringLiteral("/muxed"), status(500));
                       },
                       kPlayableStreams, "", 1, 1, 2, 0},
        ResolutionCase{"TransientWatchPage",
                       [](Service& s) {
                           s.playable();
                           // The watch page has a retry of its own, so the 503 costs a second page
                           // load and one pause, while the player is asked just once.
                           s.server.on("GET", QStringLiteral("/watch"),
                                       inTurn({status(503), test::page(test::watchPageHtml())}));
                       },
                       kPlayableStreams, "", 2, 1, 2, 1},
        // Five page loads per attempt, five attempts.
        ResolutionCase{"BrokenWatchPage",
                       [](Service& s) {
                           s.playable();
                           // The page's own retry makes 5 loads with 4 pauses, and the outer retry
                           // repeats that 5 times with 4 pauses of its own: 5 * 5 = 25 pages and 5
                           // * 4 + 4 = 24 pauses.
                           s.server.on("GET", QStringLiteral("/watch"),
                                       test::page(test::watchPageHtml(test::kConfig, false)));
                       },
                       "TransientFailureException: Video watch page is broken.", "", 25, 0, 0, 24},
        // Six bytes the HTML reader makes no document of: a broken page too.
        ResolutionCase{"UnreadableWatchPage",
                       [](Service& s) {
                           s.playable();
                           s.server.on("GET", QStringLiteral("/watch"),
                                       test::page(QStringLiteral("</a=b/")));
                       },
                       "TransientFailureException: Video watch page is broken.", "", 25, 0, 0, 24},
        ResolutionCase{"UnavailableVideo",
                       [](Service& s) {
                           s.playable();
                           // Here the page itself is readable and says that there is no such
                           // video. Neither of the two retries repeats that: one page, no pause.
                           s.server.on("GET", QStringLiteral("/watch"),
                                       test::page(test::watchPageHtml(test::kConfig, true, false)));
                       },
                       "VideoUnavailableException: Video 'dQw4w9WgXcQ' is unavailable\n", "", 1, 0,
                       0, 0},
        ResolutionCase{"RateLimitedPlayer",
                       [](Service& s) {
                           s.playable();
                           // A rate limit costs 2, so the budget of 5 allows three attempts. The
                           // player request has no retry of its own: each attempt loads one page
                           // and asks the player once.
                           s.server.on("POST", kPlayerPath, json("{}", 429));
                       },
                       "RequestLimitExceededException: Failed to perform an HTTP request to "
                       "YouTube because of rate limiting.\n",
                       "", 3, 3, 0, 2},
        // A manifest adds no stream that plays: one that cannot be fetched
        // or read is left out, and the formats still count.
        ResolutionCase{"DashNotFound",
                       [](Service& s) {
                           s.playable(kRecordedDash);
                           // The counts equal those of the "Playable" row, which shows that the
                           // failed manifest neither starts another attempt nor adds a pause.
                           s.server.on("GET", QStringLiteral("/dash"), status(404));
                       },
                       kPlayableStreams, "", 1, 1, 2, 0},
        ResolutionCase{"DashNotXml",
                       [](Service& s) {
                           s.playable(kRecordedDash);
                           // An answer that arrives in full but breaks off inside its first tag,
                           // so the failure lies in the reading and not in the request.
                           s.server.on("GET", QStringLiteral("/dash"), FakeRoute{.body = "<MPD"});
                       },
                       kPlayableStreams, "", 1, 1, 2, 0},
        ResolutionCase{"HlsServerError",
                       [](Service& s) {
                           s.playable(kRecordedHls);
                           // On the watch page a 503 is retried; for a manifest it is not, hence
                           // no pause.
                           s.server.on("GET", QStringLiteral("/hls"), status(503));
                       },
                       kPlayableStreams, "", 1, 1, 2, 0},
        ResolutionCase{"HlsUnreachable",
                       [](Service& s) {
                           // Counts on nothing listening at port 1 of the loopback host, so that
                           // the connection fails before there is any HTTP answer.
                           s.playable(
                               QStringLiteral(R"(,"hlsManifestUrl":"http://127.0.0.1:1/hls")"));
                       },
                       kPlayableStreams, "", 1, 1, 2, 0},
        // The service sends a suspect to the rate-limit page by a redirect.
        // Cost 2: three pages per attempt, three attempts.
        ResolutionCase{"RedirectedToTheRateLimitPage",
                       [](Service& s) {
                           s.playable();
                           // Three loads with 2 pauses inside each of three outer attempts,
                           // themselves 2 pauses apart, give 3 * 3 = 9 pages and 3 * 2 + 2 = 8
                           // pauses.
                           s.server.redirect("GET", QStringLiteral("/watch"),
                                             s.server.url("/sorry/index?continue=x").toString());
                           // No error status is set on this page: it is the address reached by the
                           // redirect that marks the rate limit.
                           s.server.on("GET", QStringLiteral("/sorry/index"), FakeRoute{});
                       },
                       "RequestLimitExceededException: Failed to perform an HTTP request to "
                       "YouTube because of rate limiting.\n",
                       "\nResponse: HttpResponse\n", 9, 0, 0, 8},
        ResolutionCase{"RateLimitedManifest",
                       [](Service& s) {
                           // The manifest's own address lies on the rate-limit page. The same
                           // failure that ends a resolution when the watch page meets it here just
                           // leaves the manifest out.
                           s.playable(
                               QStringLiteral(R"(,"dashManifestUrl":"$ORIGIN/sorry/index")"));
                           s.server.on("GET", QStringLiteral("/sorry/index"), FakeRoute{});
                       },
                       kPlayableStreams, "", 1, 1, 2, 0},
        // Its entries state no bitrate, so they add nothing, not even a request.
        ResolutionCase{"RecordedDash",
                       [](Service& s) {
                           s.playable(kRecordedDash);
                           s.serveFixture(QStringLiteral("/dash"),
                                          QStringLiteral("dash/vod_static_ondemand_2015.mpd"));
                       },
                       kPlayableStreams, "", 1, 1, 2, 0},
        // A representation the manifest cannot describe costs nothing else.
        ResolutionCase{
            "UnusableDashEntry",
            [](Service& s) {
                s.playable(kRecordedDash);
                // Well-formed XML whose one representation has an id and nothing to describe a
                // stream by, so the entry is dropped and not the whole answer.
                s.server.on("GET", QStringLiteral("/dash"),
                            FakeRoute{.body = "<MPD><Period><AdaptationSet mimeType=\"audio/mp4\">"
                                              "<Representation id=\"1\"/></AdaptationSet>"
                                              "</Period></MPD>"});
            },
            kPlayableStreams, "", 1, 1, 2, 0},
        // Its live variants state no lengths; the formats beside them count.
        ResolutionCase{"RecordedHls",
                       [](Service& s) {
                           s.playable(kRecordedHls);
                           // The manifest is fetched and parsed, but as its variants are passed
                           // over, the streams and the request counts stay those of the formats
                           // alone.
                           s.serveFixture(QStringLiteral("/hls"),
                                          QStringLiteral("hls/master_live_2020.m3u8"));
                       },
                       kPlayableStreams, "", 1, 1, 2, 0},
        ResolutionCase{"DuplicatesRemoved",
                       [](Service& s) {
                           s.playable();
                           // Seven formats come down to four. The second 140 goes although its
                           // codec and bitrate differ; the video 140 stays because it is another
                           // kind of stream. The English and German 251 both stay, and the
                           // repeated English one goes. In each case the first one listed is kept.
                           // All lengths are stated, so the single HEAD request is the probe. The
                           // video states no size or frame rate, and its 256x144p24 follows from
                           // the label "144p" and a default rate.
                           s.player(R"({"status":"OK"})", R"("adaptiveFormats":[
                  {"itag":140,"url":"$ORIGIN/a140","mimeType":"audio/mp4; codecs=\"mp4a.40.2\"","bitrate":1,"contentLength":"9"},
                  {"itag":140,"url":"$ORIGIN/again","mimeType":"audio/mp4; codecs=\"mp4a.40.5\"","bitrate":2,"contentLength":"9"},
                  {"itag":140,"url":"$ORIGIN/v","mimeType":"video/mp4; codecs=\"avc1\"","bitrate":3,"contentLength":"9","qualityLabel":"144p"},
                  {"itag":251,"url":"$ORIGIN/en","mimeType":"audio/webm; codecs=\"opus\"","bitrate":4,"contentLength":"9",
                   "audioTrack":{"displayName":"English","id":"en.4","audioIsDefault":true}},
                  {"itag":251,"url":"$ORIGIN/de","mimeType":"audio/webm; codecs=\"opus\"","bitrate":5,"contentLength":"9",
                   "audioTrack":{"displayName":"Deutsch","id":"de.3","audioIsDefault":false}},
                  {"itag":251,"url":"$ORIGIN/en2","mimeType":"audio/webm; codecs=\"opus\"","bitrate":6,"contentLength":"9",
                   "audioTrack":{"displayName":"English","id":"en.4","audioIsDefault":true}}])");
                       },
                       "Audio-only (140 | mp4 | null); Video-only (140 | 256x144p24 | mp4); "
                       "Audio-only (251 | webm | English); Audio-only (251 | webm | Deutsch)",
                       "", 1, 1, 1, 0}),
    [](const auto& row) { return row.param.name; });

TEST(StreamClient, SourcesInTheirOrder) {
    Service service;
    service.playable(kRecordedDash + kRecordedHls);
    // The representation states no bitrate, so no stream 141 is expected below, yet the manifest
    // still has to show up among the requests.
    service.server.on(
        "GET", QStringLiteral("/dash"),
        FakeRoute{.body = "<MPD><BaseURL>https://media.example/d</BaseURL><Period>"
                          "<AdaptationSet mimeType=\"audio/mp4\">"
                          "<Representation id=\"141\"/></AdaptationSet></Period></MPD>"});
    FakeRoute hls;
    // The rendition states no BANDWIDTH and needs both its length and its duration for a bitrate,
    // 500 bytes over 5 s. The variant has BANDWIDTH and so gets by with lengths alone.
    hls.body = service.withOrigin(
        QStringLiteral("#EXTM3U\n#EXT-X-INDEPENDENT-SEGMENTS\n"
                       "#EXT-X-MEDIA:TYPE=AUDIO,GROUP-ID=\"233\",URI=\"$ORIGIN/hls/itag/233/sgoap/"
                       "clen%3D500%3Bdur%3D5.0/index.m3u8\"\n"
                       "#EXT-X-STREAM-INF:BANDWIDTH=900000,CODECS=\"mp4a.40.2,avc1.4d401f\","
                       "RESOLUTION=1280x720,FRAME-RATE=30,AUDIO=\"233\"\n"
                       "$ORIGIN/hls/itag/96/sgoap/clen%3D500/sgovp/clen%3D4000/index.m3u8\n"));
    service.server.on("GET", QStringLiteral("/hls"), hls);

    const StreamManifest manifest = service.resolve();
    EXPECT_EQ(streamsText(manifest),
              kPlayableStreams +
                  QStringLiteral(
                      "; [HLS] Audio-only (233 | m3u8); [HLS] Muxed (96 | 1280x720p30 | m3u8)"));
    // The order matters here, so methods and paths are listed as they came. The length of 251 is
    // asked for while the player's formats are read, then come the two manifests, and the probe
    // goes last, once the sources have been gathered.
    QStringList requests;
    for (const auto& request : service.server.requests()) {
        requests << QString::fromLatin1(request.method) + QLatin1Char(' ') + request.path;
    }
    EXPECT_EQ(requests, QStringList({"GET /watch", "POST /youtubei/v1/player", "HEAD /a251",
                                     "GET /dash", "GET /hls", "HEAD /muxed"}));
    // Playing and downloading see only the player's audio-only streams.
    ASSERT_EQ(manifest.audioOnly().size(), 2u);
    // The highest bitrate comes first: 251 with 150000 ahead of 140 with 130000.
    EXPECT_EQ(StreamInfoIterableExt::sortByBitrate(manifest.audioOnly()).front()->tag(), 251);
}

TEST(StreamClient, AManifestThatCannotBeReadIsLogged) {
    Service service;
    // The service's manifest addresses carry a signature and the client's
    // address, which never reach the log.
    service.playable(QStringLiteral(R"(,"dashManifestUrl":"$ORIGIN/dash?ip=10.9.8.7&sig=S3CR3T")") +
                     kRecordedHls);
    // Two different statuses, to see two kinds of failure in the log: the 404 is reported as
    // fatal, the 500 as transient.
    service.server.on("GET", QStringLiteral("/dash"), status(404));
    service.server.on("GET", QStringLiteral("/hls"), status(500));

    test::LogCapture log("YoutubeUnspool.StreamsClient");
    EXPECT_EQ(streamsText(service.resolve()), kPlayableStreams);
    // The two messages are read by index below, so a wrong count has to stop the test here.
    ASSERT_EQ(log.messages().size(), 2);
    for (const QString& message : log.messages()) {
        EXPECT_FALSE(message.contains(QStringLiteral("S3CR3T"))) << message.toStdString();
        EXPECT_FALSE(message.contains(QStringLiteral("10.9.8.7"))) << message.toStdString();
    }
    // The address is still logged, but just up to its path, so a reader can tell which manifest
    // failed.
    EXPECT_TRUE(log.messages()[0].startsWith(
        QStringLiteral("Leaving out the DASH manifest ") + service.server.url("/dash").toString() +
        QStringLiteral(" of video dQw4w9WgXcQ: FatalFailureException: ")))
        << log.messages()[0].toStdString();
    EXPECT_TRUE(log.messages()[1].startsWith(QStringLiteral("Leaving out the HLS manifest ")))
        << log.messages()[1].toStdString();
    EXPECT_TRUE(log.messages()[1].contains(QStringLiteral("TransientFailureException: ")));
}

TEST(StreamClient, ContextsAreMergedAndAFailedOneIsOnlyLogged) {
    Service service;
    service.playable();
    // The second context's answer repeats the first's stream 140 at another
    // address and adds 141; a context named OTHER is refused.
    auto answers = std::make_shared<int>(0);
    const QByteArray first = service.withOrigin(QStringLiteral(
        R"({"playabilityStatus":{"status":"OK"},"streamingData":{"adaptiveFormats":[)"
        R"({"itag":140,"url":"$ORIGIN/a140","mimeType":"audio/mp4; codecs=\"mp4a.40.2\"","bitrate":1,"contentLength":"9"}]}})"));
    const QByteArray second = service.withOrigin(QStringLiteral(
        R"({"playabilityStatus":{"status":"OK"},"streamingData":{"adaptiveFormats":[)"
        R"({"itag":140,"url":"$ORIGIN/a251","mimeType":"audio/mp4; codecs=\"mp4a.40.2\"","bitrate":1,"contentLength":"9"},)"
        R"({"itag":141,"url":"$ORIGIN/a251","mimeType":"audio/mp4; codecs=\"mp4a.40.2\"","bitrate":2,"contentLength":"9"}]}})"));
    FakeRoute player;
    // The counter is shared because the handler is copied; the two bodies are held by value and do
    // not depend on the test's variables.
    player.handler = [answers, first, second](const HttpServerRequest& request,
                                              HttpResponder& responder) {
        HttpHeaders headers{{"Content-Type", "application/json"}};
        // The refusal returns before the counter moves. However often OTHER is tried, the next
        // accepted request still gets the second body.
        if (request.headers.value("X-Youtube-Client-Name") == "OTHER") {
            return responder.send(400, std::move(headers), "{}");
        }
        return responder.send(200, std::move(headers), ++*answers == 1 ? first : second);
    };
    service.server.on("POST", kPlayerPath, player);

    YoutubeApiClient other = service.androidVr();
    // The insertion below changes the map in place, so it is made on a deep copy to keep the new
    // name out of anything that shares the payload.
    other.payload = other.payload.deepCopy();
    other.payload["context"]["client"].toMap().insert(QStringLiteral("clientName"),
                                                      QStringLiteral("OTHER"));

    test::LogCapture log("YoutubeUnspool.StreamsClient");
    // The refused context stands in the middle, so the third one being asked shows that a failure
    // does not end the round. Player requests: 1 for the first context, 2 for OTHER and 1 for the
    // third, 4 in all.
    const StreamManifest manifest =
        service.resolve({service.androidVr(), other, service.androidVr()});
    ASSERT_EQ(manifest.streams().size(), 2u);
    EXPECT_EQ(manifest.streams()[0]->url().path(), QStringLiteral("/a140"));  // the first found
    EXPECT_EQ(manifest.streams()[1]->tag(), 141);
    // A fatal answer (cost 3) is tried twice.
    EXPECT_EQ(service.count("POST", kPlayerPath), 4u);
    // The two tries of OTHER end in a single message, written once the context has been given up.
    ASSERT_EQ(log.messages().size(), 1);
    EXPECT_TRUE(log.messages()[0].startsWith(
        QStringLiteral("Failed to get stream manifest for video dQw4w9WgXcQ with client: OTHER. "
                       "Reason: FatalFailureException: Failed to perform an HTTP request")))
        << log.messages()[0].toStdString();
    EXPECT_TRUE(log.messages()[0].endsWith(QStringLiteral("Response: (400)\n\n")));
}

TEST(StreamClient, TheLastContextsFailureReachesTheCaller) {
    Service service;
    service.playable();
    service.player(R"({"status":"ERROR","reason":"gone"})");
    YoutubeApiClient broken = service.androidVr();
    broken.payload = Map{};  // no client name: the player request cannot be built

    test::LogCapture log("YoutubeUnspool.StreamsClient");
    // Each context is logged as it fails, and the failure of the last one is thrown: here the
    // ProgramError of the broken payload.
    EXPECT_THROW(service.resolve({service.androidVr(), broken}), ProgramError);
    // Checked before the next call, which would add messages of its own.
    EXPECT_EQ(log.messages().size(), 2);
    // The same two contexts in the other order give the other failure, so it is the position that
    // decides and not the kind.
    EXPECT_THROW(service.resolve({broken, service.androidVr()}), VideoUnplayableException);
}

// One stalled or failing watch page once held a call for 25 request
// time-outs and the pauses between them. The whole call now has its deadline.
TEST(StreamClient, ResolutionEndsAtItsDeadline) {
    using namespace std::chrono_literals;
    // A watch page that keeps failing: each pause moves the clock on by its
    // 500 ms, so a 3 s limit allows six pages (four pauses of the watch
    // page's own retry, one of the outer retry, one more of the watch page's).
    Service failing([](UnspoolConfig& c) { c.resolutionTimeout = 3000ms; });
    failing.playable();
    // A 503 is transient and costs 1, so without the limit this page would be loaded 25 times.
    failing.server.on("GET", QStringLiteral("/watch"), status(503));
    test::LogCapture log("YoutubeUnspool.StreamsClient");
    // A second context is not begun once time is up.
    EXPECT_EQ(outcome(failing, {failing.androidVr(), failing.androidVr()}),
              QStringLiteral("ResolutionTimedOutException: Stream resolution did not finish "
                             "within its time limit of 3000 ms."));
    EXPECT_EQ(failing.count("GET", QStringLiteral("/watch")), 6u);
    // The sixth pause brings the clock to exactly 3000 ms, and no seventh page is asked for.
    EXPECT_EQ(failing.pauses.size(), 6u);
    // One message for the first context; a second one would mean that the other context had been
    // begun.
    EXPECT_EQ(log.messages().size(), 1);

    // A watch page that never answers, on the real clock: its request gets
    // the time that is left instead of the request time-out.
    Service stalled([](UnspoolConfig& c) {
        // Needed because no pause happens while a request hangs, so the clock that moves with the
        // pauses would stand still.
        c.clock = &std::chrono::steady_clock::now;
        c.requestTimeout = 60s;
        c.resolutionTimeout = 300ms;
    });
    stalled.playable();
    // The delay equals the request time-out and is far longer than the 300 ms limit, so an early
    // end can come from the limit alone.
    stalled.server.on("GET", QStringLiteral("/watch"), FakeRoute{.delay = 60s});
    EXPECT_TRUE(outcome(stalled).startsWith(QStringLiteral("ResolutionTimedOutException: ")));
    // The request that was cut off is not repeated, since no time is left for another.
    EXPECT_EQ(stalled.count("GET", QStringLiteral("/watch")), 1u);
}

// Without the probe: the same streams, and only the length request (251)
// goes to a stream address, even when the probe would have been refused.
TEST(StreamClient, WithoutTheProbeNoStreamAddressIsAskedButForALength) {
    Service service;
    service.playable();
    // This is the answer that makes the "ProbeRefused" row fail; here it must have no effect,
    // since nobody asks for it.
    service.server.on("HEAD", QStringLiteral("/muxed"), status(403));
    // Calls the client directly because resolve() has no way to pass the probe setting.
    const StreamManifest manifest =
        tunora::test::run(service.unspool.videos().streamClient().getManifest(
            kVideo, {service.androidVr()}, StreamClient::Probe::none));
    EXPECT_EQ(streamsText(manifest), kPlayableStreams);
    // The total and the count for /a251 are checked together: one request in all, and it is that
    // one, so none went to /muxed.
    EXPECT_EQ(service.count("HEAD"), 1u);
    EXPECT_EQ(service.count("HEAD", QStringLiteral("/a251")), 1u);
    EXPECT_EQ(service.count("POST", kPlayerPath), 1u);
}

TEST(StreamClient, NoContextsOrAnInvalidVideoMakeNoRequest) {
    Service service;
    service.playable();
    try {
        // An empty list reaches the client as it is; outcome() would have put the usual context in
        // its place.
        service.resolve({});
        FAIL();
    } catch (const VideoUnavailableException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Video \"dQw4w9WgXcQ\" has no available streams"));
    }
    StreamClient& client = service.unspool.videos().streamClient();
    EXPECT_THROW(
        tunora::test::run(client.getManifest(QStringLiteral("not a video"), {service.androidVr()})),
        InvalidArgumentError);
    // Covers both calls above and therefore has to stand before the valid one below, which does
    // make requests.
    EXPECT_TRUE(service.server.requests().empty());

    // A full watch address is accepted in place of an id; the id is taken from "v", and the
    // further parameter does not get in the way.
    const QString url = QString::fromUtf8(build::kVideoOrigin) + "/watch?v=dQw4w9WgXcQ&t=1";
    const StreamManifest manifest =
        tunora::test::run(client.getManifest(url, {service.androidVr()}));
    EXPECT_EQ(manifest.streams().front()->videoId(), kVideo);
    // Fourteen characters: "v=", the eleven of the id, and the "&" showing that the id ends there
    // and that the client's own parameters follow.
    EXPECT_EQ(service.server.requests().front().query.left(14), QByteArray("v=dQw4w9WgXcQ&"));
}

}  // namespace
}  // namespace tunora::unspool
