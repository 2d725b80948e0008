/*
 * Pins down how the stream types behave as data: the throttling flag, sorting, the audio-only view
 * of a manifest, and the JSON, text and table forms. The helpers at the top build valid streams in
 * memory from a tag, a bitrate and a MIME string, so a test spells out just the values it checks.
 * Their fixed values, such as the size of 1024 bytes and the default URL, reappear in the expected
 * strings. Changing a helper therefore means updating those strings too.
 */
#include "youtube_unspool/videos/streams/stream_manifest.h"

#include "platform/json/json.h"

#include <gtest/gtest.h>

namespace tunora::unspool {
namespace {

const VideoId kVideo(QStringLiteral("dQw4w9WgXcQ"));

// The MIME string is parsed twice and both results are dereferenced unchecked, so callers must
// pass one that parses. Its subtype becomes the container, so "audio/mp4" gives "mp4", while the
// whole media type, parameters included, is kept as the codec.
StreamCommon common(
    std::int64_t tag, std::int64_t bitrate, const char* mimeType,
    const QString& url = QStringLiteral("https://media.example/videoplayback?itag=1")) {
    return StreamCommon{
        .videoId = kVideo,
        .tag = tag,
        .url = QUrl(url),
        .container = StreamContainer::parse(MediaType::parse(mimeType)->subtype),
        .size = FileSize(1024),
        .bitrate = Bitrate(bitrate),
        .codec = *MediaType::parse(mimeType),
        .qualityLabel = {},
    };
}

// The codec name is passed separately from the codecs parameter of the MIME string, because the
// stream stores both and the JSON form prints each under its own key. Leaving out the track gives
// a stream whose audio track is null.
std::shared_ptr<const AudioOnlyStreamInfo> audio(std::int64_t tag, std::int64_t bitrate,
                                                 std::optional<AudioTrack> track = std::nullopt) {
    return std::make_shared<AudioOnlyStreamInfo>(
        common(tag, bitrate, R"(audio/mp4; codecs="mp4a.40.2")"), QStringLiteral("mp4a.40.2"),
        std::vector<Fragment>{}, std::move(track));
}

VideoDetails video1080() {
    return VideoDetails{QStringLiteral("avc1.640028"), VideoQuality::high1080,
                        VideoResolution(1920, 1080), Framerate(30)};
}

TEST(StreamModel, ThrottledUnlessRateBypassIsYes) {
    // The value is matched without regard to case and the parameter may stand anywhere in the
    // query. An empty value, a bare name or a "yes" under another name still counts as throttled.
    const std::pair<const char*, bool> cases[] = {
        {"https://media.example/v?ratebypass=yes", false},
        {"https://media.example/v?a=1&ratebypass=YES&b=2", false},
        {"https://media.example/v?ratebypass=no", true},
        {"https://media.example/v?ratebypass=", true},
        {"https://media.example/v?ratebypass", true},
        {"https://media.example/v?other=yes", true},
        {"https://media.example/v", true},
    };
    for (const auto& [url, throttled] : cases) {
        auto stream = AudioOnlyStreamInfo(common(140, 1, "audio/mp4", QLatin1String(url)), {}, {},
                                          std::nullopt);
        EXPECT_EQ(stream.isThrottled(), throttled) << url;
    }
}

TEST(StreamModel, SortByBitrateLeadsWithTheHighestAndLeavesItsInputAlone) {
    // The bitrates 200, 900, 50 are neither ascending nor descending, so returning the input as it
    // is or merely reversed would fail. The expected order is 900, 200, 50, which is tags 2, 1, 3.
    const AudioOnlyStreamList input{audio(1, 200), audio(2, 900), audio(3, 50)};
    const AudioOnlyStreamList sorted = StreamInfoIterableExt::sortByBitrate(input);
    ASSERT_EQ(sorted.size(), 3u);
    EXPECT_EQ(sorted[0]->tag(), 2);
    EXPECT_EQ(sorted[1]->tag(), 1);
    EXPECT_EQ(sorted[2]->tag(), 3);
    EXPECT_EQ(sorted[0], input[1]);  // the same objects
    EXPECT_EQ(input[0]->tag(), 1);
    EXPECT_TRUE(StreamInfoIterableExt::sortByBitrate(AudioOnlyStreamList{}).empty());
}

TEST(StreamModel, AudioOnlyKeepsManifestOrderAndLeavesOutHlsAudio) {
    // The plain audio streams come with the lower bitrate first, 100 before 300, so a list sorted
    // by bitrate would swap them. The HLS audio stream has a higher bitrate than both and must
    // still be left out.
    const StreamManifest manifest(StreamList{
        std::make_shared<VideoOnlyStreamInfo>(common(137, 5000, "video/mp4"), video1080(),
                                              std::vector<Fragment>{}),
        audio(251, 100),
        std::make_shared<HlsAudioStreamInfo>(common(233, 900, "audio/mp4"), QString()),
        std::make_shared<MuxedStreamInfo>(common(18, 700, "video/mp4"), QStringLiteral("mp4a.40.2"),
                                          video1080()),
        audio(140, 300),
    });
    const auto& audioOnly = manifest.audioOnly();
    ASSERT_EQ(audioOnly.size(), 2u);
    EXPECT_EQ(audioOnly[0]->tag(), 251);
    EXPECT_EQ(audioOnly[1]->tag(), 140);
    // Comparing addresses checks that repeated calls return the same list object, so a reference
    // taken earlier refers to the same list as a later one.
    EXPECT_EQ(&manifest.audioOnly(), &audioOnly);

    // Indexes 0, 2 and 3 are the video-only, HLS audio and muxed streams, which leaves no plain
    // audio-only stream.
    const StreamManifest noAudio(
        StreamList{manifest.streams()[0], manifest.streams()[2], manifest.streams()[3]});
    EXPECT_TRUE(noAudio.audioOnly().empty());
}

TEST(StreamModel, JsonFormsKeepFieldOrder) {
    const auto stream = audio(140, 131072);
    // Comparing the whole text fixes key order as well as values. The codec was parsed from a
    // quoted parameter but is written without quotes, since mp4a.40.2 is a valid token. A missing
    // track is written as null, not dropped.
    EXPECT_EQ(
        writeJson(stream->toJson()),
        QByteArray(
            R"({"videoId":{"value":"dQw4w9WgXcQ"},"tag":140,)"
            R"("url":"https://media.example/videoplayback?itag=1","container":{"name":"mp4"},)"
            R"("size":{"totalBytes":1024},"bitrate":{"bitsPerSecond":131072},"audioCodec":"mp4a.40.2",)"
            R"("codec":"audio/mp4; codecs=mp4a.40.2","fragments":[],"qualityLabel":"","audioTrack":null})"));

    const VideoOnlyStreamInfo videoOnly(common(137, 1, R"(video/mp4; codecs="avc1.640028, x")"),
                                        video1080(), {Fragment(QStringLiteral("sq/0"))});
    // Key order belongs to each stream type: here fragments come before codec, while the
    // audio-only form above has codec first.
    EXPECT_EQ(videoOnly.toJson().toMap().keys(),
              QStringList({"videoId", "tag", "url", "container", "size", "bitrate", "videoCodec",
                           "qualityLabel", "videoQuality", "videoResolution", "framerate",
                           "fragments", "codec"}));
    EXPECT_EQ(videoOnly.toJson()["videoQuality"].toText(), QStringLiteral("high1080"));
    EXPECT_EQ(videoOnly.toJson()["fragments"][0]["path"].toText(), QStringLiteral("sq/0"));
    // A parameter value that is not a token is quoted again.
    EXPECT_EQ(videoOnly.toJson()["codec"].toText(),
              QStringLiteral(R"(video/mp4; codecs="avc1.640028, x")"));

    const MuxedStreamInfo muxed(common(18, 1, "video/mp4"), QStringLiteral("mp4a.40.2"),
                                video1080());
    const HlsMuxedStreamInfo hlsMuxed(common(96, 1, "video/mp4"), QStringLiteral("mp4a.40.2"),
                                      video1080());
    EXPECT_EQ(muxed.toJson().toMap().keys(),
              QStringList({"videoId", "tag", "url", "container", "size", "bitrate", "audioCodec",
                           "videoCodec", "videoQuality", "videoResolution", "framerate", "codec",
                           "qualityLabel"}));
    EXPECT_EQ(hlsMuxed.toJson().toMap().keys(), muxed.toJson().toMap().keys());

    const HlsVideoStreamInfo hlsVideo(common(270, 1, "video/mp4"), video1080(), std::nullopt);
    // Checking the last key proves that audioItag is present even without a value, which the null
    // check alone might not show.
    EXPECT_EQ(hlsVideo.toJson().toMap().keys().last(), QStringLiteral("audioItag"));
    EXPECT_TRUE(hlsVideo.toJson()["audioItag"].isNull());
}

TEST(StreamModel, TextForms) {
    // A missing track is printed as the word null, whereas the HLS audio form below has no place
    // for a track at all.
    EXPECT_EQ(audio(140, 1)->toString(), QStringLiteral("Audio-only (140 | mp4 | null)"));
    EXPECT_EQ(audio(140, 1, AudioTrack(QStringLiteral("English"), QStringLiteral("en"), true))
                  ->toString(),
              QStringLiteral("Audio-only (140 | mp4 | English)"));
    EXPECT_EQ(VideoOnlyStreamInfo(common(137, 1, "video/mp4"), video1080(), {}).toString(),
              QStringLiteral("Video-only (137 | 1920x1080p30 | mp4)"));
    EXPECT_EQ(MuxedStreamInfo(common(18, 1, "video/mp4"), {}, video1080()).toString(),
              QStringLiteral("Muxed (18 | 1920x1080p30 | mp4)"));
    EXPECT_EQ(HlsMuxedStreamInfo(common(96, 1, "video/mp4"), {}, video1080()).toString(),
              QStringLiteral("[HLS] Muxed (96 | 1920x1080p30 | mp4)"));
    EXPECT_EQ(HlsAudioStreamInfo(common(233, 1, "audio/mp4"), {}).toString(),
              QStringLiteral("[HLS] Audio-only (233 | mp4)"));
}

TEST(StreamModel, DescribeLaysOutATable) {
    // Each column is as wide as its longest cell plus two spaces, and the last one is padded too,
    // hence the spaces before the line break. With no streams, the headings alone set the widths.
    const QString headings = QStringLiteral(
        "format code  extension  resolution  quality  bitrate  size  codecs  info  \n");
    EXPECT_EQ(StreamInfoIterableExt::describe({}), headings);

    auto english = std::make_shared<AudioOnlyStreamInfo>(
        common(251, 65536, "audio/webm"), QStringLiteral("opus"), std::vector<Fragment>{},
        AudioTrack(QStringLiteral("English"), QStringLiteral("en"), true));
    // Units step by 1024: 131072 bits per second prints as 128.00 Kbit/s, and 3 * 1024 * 1024
    // bytes as 3.00 MB.
    StreamCommon aac = common(140, 131072, R"(audio/mp4; codecs="mp4a.40.2")");
    aac.size = FileSize(3 * 1024 * 1024);
    StreamCommon avc = common(137, 4 * 1024 * 1024, R"(video/mp4; codecs="avc1.640028")");
    avc.size = FileSize(100 * 1024 * 1024);
    avc.qualityLabel = QStringLiteral("1080p");
    // The input runs 137, 140, 251 and the table lists 251, 140, 137, so rows don't follow input
    // order. In the result audio comes before video and bitrates rise, but this data can't tell
    // which of the two decides.
    const StreamList streams{
        std::make_shared<VideoOnlyStreamInfo>(avc, video1080(), std::vector<Fragment>{}),
        std::make_shared<AudioOnlyStreamInfo>(aac, QStringLiteral("mp4a.40.2"),
                                              std::vector<Fragment>{}, std::nullopt),
        english,
    };
    // The track name of a codec without "codecs" moves into that column.
    EXPECT_EQ(
        StreamInfoIterableExt::describe(streams),
        QStringLiteral(
            "format code  extension  resolution  quality  bitrate        size       codecs       "
            "info        \n"
            "251          webm       audio only           64.00 Kbit/s   1.00 KB    English      \n"
            "140          mp4        audio only           128.00 Kbit/s  3.00 MB    mp4a.40.2    \n"
            "137          mp4        1920x1080   1080p30  4.00 Mbit/s    100.00 MB  avc1.640028  "
            "video only  \n"));
    EXPECT_EQ(StreamManifest(streams).toString(), StreamInfoIterableExt::describe(streams));
}

}  // namespace
}  // namespace tunora::unspool
