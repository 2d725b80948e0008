/*
 * Runs hand-written and recorded player answers through parseStreamInfo and checks the typed
 * streams that come out. answer() wraps a streamingData fragment in a playable response, parse()
 * drives the asynchronous parser to its end, and as() narrows a stream to the class a test
 * expects. The fake server supplies the origin for addresses and records what is asked of it, so a
 * test can also see which formats cost a HEAD request. The failure table pairs one bad entry with
 * one good one and reads the captured log to learn why the bad one was dropped.
 */
#include "youtube_unspool/videos/streams/stream_info_parser.h"

#include "platform/json/json.h"
#include "youtube_unspool/exceptions/errors.h"
#include "youtube_unspool/exceptions/youtube_unspool_exception.h"
#include "youtube_unspool/reverse_engineering/player_response.h"
#include "youtube_unspool/reverse_engineering/youtube_http_client.h"

#include "support/event_loop.h"
#include "support/fake_http_server.h"
#include "support/fixtures.h"
#include "unspool_test_kit.h"

#include <gtest/gtest.h>

namespace tunora::unspool {
namespace {

using tunora::test::FakeHttpServer;
using tunora::test::FakeRoute;

const VideoId kVideo(QStringLiteral("dQw4w9WgXcQ"));

// A player answer whose formats are written with `%1` standing for the fake
// server's origin.
PlayerResponse answer(const FakeHttpServer& server, const char* streamingData) {
    // $ORIGIN is filled in inside the fragment first, and the fragment then takes the place of the
    // template's only %1. arg() does not scan the text it inserts, so percent escapes such as %3A
    // in a cipher's address reach the parser unchanged.
    const QString text =
        QStringLiteral(R"({"playabilityStatus":{"status":"OK"},"streamingData":%1})")
            .arg(QString::fromUtf8(streamingData)
                     .replace(QStringLiteral("$ORIGIN"), server.baseUrl().toString()));
    return PlayerResponse::parse(text);
}

// Returns only when the parser has finished, HEAD requests included, so a test can look at the
// list and at server.requests() straight afterwards.
StreamList parse(YoutubeHttpClient& client, const PlayerResponse& response) {
    return tunora::test::run(parseStreamInfo(response.streams(), kVideo, client));
}

template <typename T>
const T& as(const std::shared_ptr<const StreamInfo>& stream) {
    // The pointer form of dynamic_cast gives null on a mismatch, which lets the error name the
    // stream that was found. Throwing ends the test, as there would be no object to return. The
    // reference borrows from the shared pointer, so the list it came from must outlive it.
    const T* typed = dynamic_cast<const T*>(stream.get());
    if (!typed) {
        throw std::runtime_error("unexpected stream class: " + stream->toString().toStdString());
    }
    return *typed;
}

TEST(StreamParsing, DescribesEveryUsableFormat) {
    FakeHttpServer server;
    YoutubeHttpClient client(test::fakeConfig(server));
    // Format 251 states no length in its entry or its address, so the 3000 bytes of this body are
    // the only source for its size. The 404 body has a length too: if a failed answer counted,
    // format 250 would turn up below as a sixth stream of 50 bytes.
    FakeRoute opus;
    opus.body = QByteArray(3000, 'o');
    server.on("GET", QStringLiteral("/opus"), opus);
    FakeRoute gone;
    gone.status = 404;
    gone.body = QByteArray(50, 'x');
    server.on("GET", QStringLiteral("/gone"), gone);

    const PlayerResponse response = answer(server, R"({
      "formats": [
        {"itag": 18, "url": "$ORIGIN/muxed?ratebypass=yes", "mimeType": "video/mp4; codecs=\"avc1.42001E, mp4a.40.2\"",
         "bitrate": 500000, "width": 640, "height": 360, "fps": 30, "qualityLabel": "360p", "contentLength": "1000"}
      ],
      "adaptiveFormats": [
        {"itag": 22, "url": "$ORIGIN/both", "mimeType": "video/mp4; codecs=\"avc1.64001F, mp4a.40.2\"",
         "bitrate": 900000, "qualityLabel": "720p", "contentLength": "5000"},
        {"itag": 140, "signatureCipher": "s=AB%3DCD&sp=sig&url=https%3A%2F%2Fmedia.example%2Fvideoplayback%3Fitag%3D140%26clen%3D2000",
         "mimeType": "audio/mp4; codecs=\"mp4a.40.2\"", "bitrate": 130000},
        {"itag": 141, "mimeType": "audio/mp4; codecs=\"mp4a.40.5\"", "bitrate": 250000, "contentLength": "10"},
        {"itag": 251, "url": "$ORIGIN/opus", "mimeType": "audio/webm; codecs=\"Opus\"", "bitrate": 150000,
         "audioTrack": {"displayName": "English (United States) original", "id": "en-US.4", "audioIsDefault": true}},
        {"itag": 250, "url": "$ORIGIN/gone", "mimeType": "audio/webm; codecs=\"opus\"", "bitrate": 70000},
        {"itag": 249, "url": "$ORIGIN/empty", "mimeType": "audio/webm; codecs=\"opus\"", "bitrate": 50000,
         "contentLength": "0"},
        {"itag": 298, "url": "$ORIGIN/hfr?clen=7000", "mimeType": "video/mp4; codecs=\"avc1.4d4020\"",
         "bitrate": 3000000, "qualityLabel": "720p60"}
      ]})");
    const StreamList streams = parse(client, response);
    // Eight entries go in and three drop out: 141 has no address, 250 gets a 404 when asked for
    // its length, and 249 states a length of zero. The others keep their input order (18, 22, 140,
    // 251, 298), which the fixed indices below rely on. ASSERT stops the test before an index
    // could run past a shorter list.
    ASSERT_EQ(streams.size(), 5u);

    const auto& muxed = as<MuxedStreamInfo>(streams[0]);
    EXPECT_EQ(muxed.tag(), 18);
    // Codec names come out in lower case: the entry says avc1.42001E.
    EXPECT_EQ(muxed.videoCodec(), QStringLiteral("avc1.42001e"));
    EXPECT_EQ(muxed.audioCodec(), QStringLiteral("mp4a.40.2"));
    EXPECT_EQ(muxed.videoResolution(), VideoResolution(640, 360));
    EXPECT_EQ(muxed.framerate().framesPerSecond(), 30);
    EXPECT_EQ(muxed.qualityLabel(), QStringLiteral("360p"));
    EXPECT_EQ(muxed.size().totalBytes(), 1000);
    // This address carries ratebypass=yes; the address of format 140 below does not, and that
    // stream reports true.
    EXPECT_FALSE(muxed.isThrottled());

    // An adaptive format that names both codecs is still video-only.
    const auto& both = as<VideoOnlyStreamInfo>(streams[1]);
    EXPECT_EQ(both.videoCodec(), QStringLiteral("avc1.64001f"));
    EXPECT_EQ(both.videoResolution(), VideoResolution(1280, 720));  // the standard size of 720p
    // The entry has no fps, so 24 is the fallback. The resolution above is likewise worked out
    // from the label, as width and height are absent too.
    EXPECT_EQ(both.framerate().framesPerSecond(), 24);
    EXPECT_TRUE(both.fragments().empty());

    // The address inside the signature cipher is used as it is, its length from "clen".
    const auto& aac = as<AudioOnlyStreamInfo>(streams[2]);
    // The cipher is a query string whose url value is percent-decoded once: %3F, %3D and %26
    // become ?, = and &. The s and sp values leave no trace in the result.
    EXPECT_EQ(aac.url().toString(QUrl::FullyEncoded),
              QStringLiteral("https://media.example/videoplayback?itag=140&clen=2000"));
    EXPECT_EQ(aac.size().totalBytes(), 2000);
    EXPECT_EQ(aac.container(), StreamContainer::mp4);
    EXPECT_EQ(aac.audioCodec(), QStringLiteral("mp4a.40.2"));
    // QString treats null and empty as equal, so this only asks that there be no text.
    EXPECT_EQ(aac.qualityLabel(), QString());
    EXPECT_EQ(aac.audioTrack(), std::nullopt);
    EXPECT_TRUE(aac.isThrottled());

    // Without a length the HEAD answer's counts; a failed HEAD's does not.
    const auto& opusStream = as<AudioOnlyStreamInfo>(streams[3]);
    EXPECT_EQ(opusStream.size().totalBytes(), 3000);
    EXPECT_EQ(opusStream.container(), StreamContainer::webm);
    EXPECT_EQ(opusStream.audioCodec(), QStringLiteral("opus"));
    EXPECT_EQ(opusStream.audioTrack(),
              AudioTrack(QStringLiteral("English (United States) original"),
                         QStringLiteral("en-US.4"), true));

    // The label 720p60 gives the same quality as 720p, and the stream's own label loses the 60.
    // With no contentLength, the size comes from clen=7000 in the address.
    const auto& hfr = as<VideoOnlyStreamInfo>(streams[4]);
    EXPECT_EQ(hfr.videoQuality(), VideoQuality::high720);
    EXPECT_EQ(hfr.qualityLabel(), QStringLiteral("720p"));
    EXPECT_EQ(hfr.size().totalBytes(), 7000);

    std::vector<QString> heads;
    for (const auto& request : server.requests()) {
        heads.push_back(QString::fromLatin1(request.method) + QLatin1Char(' ') + request.path);
    }
    // Only entries with neither contentLength nor clen cause a request, and the requests follow
    // the order of the entries. Format 249 is absent: its stated zero is taken as an answer, not
    // as a missing length.
    EXPECT_EQ(heads, (std::vector<QString>{"HEAD /opus", "HEAD /gone"}));
}

// The name also becomes part of the test's name, so it must be unique and made of letters and
// digits. The format is one JSON object, placed in the array as it stands, and the failure need
// only be a part of the log line.
struct FailureCase {
    const char* name;
    const char* format;
    const char* failure;  // what the log line about the skipped entry says
};

// Names the row in test output instead of dumping its bytes.
void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.name; }

class StreamParsingFailure : public ::testing::TestWithParam<FailureCase> {};

// One entry that cannot be described must not cost the video its other
// streams: it is skipped, and the log says why.
TEST_P(StreamParsingFailure, SkipsTheEntryAndKeepsTheOthers) {
    const FailureCase& c = GetParam();
    FakeHttpServer server;
    YoutubeHttpClient client(test::fakeConfig(server));
    // This entry states its length, so its host is not contacted. Its tag, 251, appears in no
    // failing row, which makes the tag check below enough to tell which entry survived.
    const QByteArray good =
        R"({"itag":251,"url":"https://m.example/good","mimeType":"audio/webm; codecs=\"opus\"","bitrate":2,"contentLength":"9"})";
    // The bad entry goes first, so the good one is reached only if parsing carries on after the
    // failure. The temporary byte array lives until the end of this statement, which keeps
    // constData() valid while answer() copies the text.
    const PlayerResponse response = answer(
        server, (QByteArray(R"({"adaptiveFormats":[)") + c.format + "," + good + "]}").constData());
    // The capture must exist before parse() runs. The test then expects exactly one message, so
    // the good entry must log nothing.
    test::LogCapture log("YoutubeUnspool.StreamsClient");
    const StreamList streams = parse(client, response);
    ASSERT_EQ(streams.size(), 1u);
    EXPECT_EQ(streams[0]->tag(), 251);
    ASSERT_EQ(log.messages().size(), 1);
    EXPECT_TRUE(log.messages()[0].contains(QLatin1String(c.failure)))
        << log.messages()[0].toStdString();
}

// Each row spoils one property of an otherwise usable format. The expected text names the cause:
// IncompleteAudioTrack lacks just one key, for example, and the log must mention audioIsDefault.
INSTANTIATE_TEST_SUITE_P(
    Table, StreamParsingFailure,
    ::testing::Values(
        FailureCase{
            "NumericContentLength",
            R"({"itag":140,"url":"https://m.example/a","mimeType":"audio/mp4; codecs=\"mp4a.40.2\"",
                        "bitrate":1,"contentLength":123})",
            "Invalid type: int should be String"},
        FailureCase{
            "NoCodecs",
            R"({"itag":137,"url":"https://m.example/a","mimeType":"video/mp4","bitrate":1,"contentLength":"9"})",
            "Could not extract stream codec"},
        FailureCase{
            "NotAMediaType",
            R"({"itag":137,"url":"https://m.example/a","mimeType":"video","bitrate":1,"contentLength":"9"})",
            "Invalid media type: video"},
        FailureCase{
            "IncompleteAudioTrack",
            R"({"itag":140,"url":"https://m.example/a","mimeType":"audio/mp4; codecs=\"mp4a.40.2\"",
                        "bitrate":1,"contentLength":"9","audioTrack":{"displayName":"English","id":"en"}})",
            "audioIsDefault"},
        FailureCase{
            "NoBitrate",
            R"({"itag":140,"url":"https://m.example/a","mimeType":"audio/mp4; codecs=\"mp4a.40.2\"",
                        "contentLength":"9"})",
            "bitrate"},
        FailureCase{
            "NoTag",
            R"({"url":"https://m.example/a","mimeType":"audio/mp4; codecs=\"mp4a.40.2\"","bitrate":1,
                        "contentLength":"9"})",
            "without tag"},
        FailureCase{
            "UnknownContainer",
            R"({"itag":140,"url":"https://m.example/a","mimeType":"audio/x-matroska; codecs=\"opus\"",
                        "bitrate":1,"contentLength":"9"})",
            "x-matroska"}),
    [](const auto& row) { return row.param.name; });

TEST(StreamParsing, AFormatWithoutAddressIsSkipped) {
    FakeHttpServer server;
    YoutubeHttpClient client(test::fakeConfig(server));
    // The three entries differ only in tag and address. The first has neither a url nor a cipher,
    // the second has a cipher with no url inside it, and the third has a plain url.
    const StreamList streams = parse(client, answer(server, R"({"formats":[
        {"itag":1,"mimeType":"audio/mp4; codecs=\"mp4a.40.2\"","bitrate":1,"contentLength":"9"},
        {"itag":2,"cipher":"s=x","mimeType":"audio/mp4; codecs=\"mp4a.40.2\"","bitrate":1,"contentLength":"9"},
        {"itag":3,"url":"https://m.example/a","mimeType":"audio/mp4; codecs=\"mp4a.40.2\"","bitrate":1,"contentLength":"9"}
    ]})"));
    ASSERT_EQ(streams.size(), 1u);
    EXPECT_EQ(streams[0]->tag(), 3);
}

TEST(StreamParsing, TheRecordedPlayerAnswer) {
    TUNORA_NEED_SHARED_FIXTURES();
    const Value recorded = parseJson(QByteArrayView(tunora::test::readFixture(
        tunora::test::sharedFixture(QStringLiteral("player/web_watch_pbj_regular_2020.json")))));
    // The recording is a list of parts, and the player answer sits under a key in one of them. If
    // several parts had it the last would win; if none had, player would keep its default value
    // and the isMap assertion would stop the test.
    Value player;
    for (const Value& part : recorded.toList()) {
        if (part.isMap() && part.toMap().contains(QStringLiteral("playerResponse"))) {
            player = part["playerResponse"];
        }
    }
    ASSERT_TRUE(player.isMap());
    const PlayerResponse response(player);
    EXPECT_TRUE(response.isVideoPlayable());
    EXPECT_EQ(response.previewVideoId(), std::nullopt);

    FakeHttpServer server;
    YoutubeHttpClient client(test::fakeConfig(server));
    const StreamList streams = parse(client, response);
    EXPECT_TRUE(server.requests().empty());  // every format states its length
    ASSERT_EQ(streams.size(), 7u);
    const StreamManifest manifest(streams);
    QStringList texts;
    for (const auto& stream : streams) {
        texts << stream->toString();
    }
    // The texts pin class, tag and container together with the order: muxed first, then
    // video-only, then audio-only.
    EXPECT_EQ(
        texts,
        QStringList({"Muxed (18 | 320x240p30 | mp4)", "Video-only (133 | 320x240p30 | mp4)",
                     "Video-only (242 | 320x240p30 | webm)", "Video-only (160 | 192x144p15 | mp4)",
                     "Video-only (278 | 192x144p30 | webm)", "Audio-only (140 | mp4 | null)",
                     "Audio-only (251 | webm | null)"}));
    const AudioOnlyStreamList best = StreamInfoIterableExt::sortByBitrate(manifest.audioOnly());
    ASSERT_EQ(best.size(), 2u);
    // The highest bitrate comes first. Parsing put 140 ahead of 251, so this order can only come
    // from the sort, and best[1] is format 140.
    EXPECT_EQ(best[0]->tag(), 251);
    EXPECT_EQ(best[0]->codec().essence(), QStringLiteral("audio/webm"));
    EXPECT_EQ(best[1]->size().totalBytes(), 122956);
}

}  // namespace
}  // namespace tunora::unspool
