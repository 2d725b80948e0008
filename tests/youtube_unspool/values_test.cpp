/*
 * Pins the texts, ordering, parsing and JSON of the small value types that describe a stream. Most
 * tests are tables of an input and its exact result, with the edge cases as rows. Bitrates and
 * file sizes share one table because both pick a unit and round in the same way.
 */
#include "youtube_unspool/videos/streams/values.h"
#include "youtube_unspool/exceptions/errors.h"
#include "youtube_unspool/videos/streams/video_quality.h"

#include "platform/json/json.h"

#include <gtest/gtest.h>

namespace tunora::unspool {
namespace {

// One count with both of its texts. Units step by 1024 for bits and bytes alike, and only the unit
// names differ.
struct SizeCase {
    std::int64_t count;
    const char* bitrate;
    const char* fileSize;
};

TEST(Values, LargestUnitTexts) {
    constexpr std::int64_t kMiB = 1024 * 1024;
    // The unit follows the magnitude, not the sign: -1536 is shown in Kbit/s, while -100 stays in
    // Bit/s. In the 2.625 row the integer arithmetic leaves no remainder: 1048576 * 3 / 8 =
    // 393216, times 7 is 2752512.
    const SizeCase cases[] = {
        {0, "0.00 Bit/s", "0.00 B"},
        {512, "512.00 Bit/s", "512.00 B"},
        {1023, "1023.00 Bit/s", "1023.00 B"},
        {1024, "1.00 Kbit/s", "1.00 KB"},
        {1536, "1.50 Kbit/s", "1.50 KB"},
        // 1152 / 1024 = 1.125 exactly: a tie, rounded away from zero.
        {1152, "1.13 Kbit/s", "1.13 KB"},
        {-1152, "-1.13 Kbit/s", "-1.13 KB"},
        // 1.3125 is a tie at the fourth decimal, not the third: nearest.
        {1344, "1.31 Kbit/s", "1.31 KB"},
        {-1536, "-1.50 Kbit/s", "-1.50 KB"},
        {-100, "-100.00 Bit/s", "-100.00 B"},
        {kMiB, "1.00 Mbit/s", "1.00 MB"},
        {kMiB * 3 / 8 * 7, "2.63 Mbit/s", "2.63 MB"},  // 2.625 exactly
        {1024 * kMiB, "1.00 Gbit/s", "1.00 GB"},
        {5000 * kMiB, "4.88 Gbit/s", "4.88 GB"},
    };
    for (const SizeCase& c : cases) {
        EXPECT_EQ(Bitrate(c.count).toString(), QLatin1String(c.bitrate)) << c.count;
        EXPECT_EQ(FileSize(c.count).toString(), QLatin1String(c.fileSize)) << c.count;
    }
    // The numeric accessors return the plain quotient, without the rounding of the texts.
    EXPECT_DOUBLE_EQ(Bitrate(3 * kMiB).megaBitsPerSecond(), 3.0);
    EXPECT_DOUBLE_EQ(FileSize(512).totalKiloBytes(), 0.5);
}

TEST(Values, ResolutionsOrderByWidthThenHeight) {
    EXPECT_LT(VideoResolution(1280, 720), VideoResolution(1920, 1080));
    EXPECT_LT(VideoResolution(1280, 720), VideoResolution(1280, 1080));
    // Width decides alone unless it is equal: 1281x100 ranks above 1280x1080 although it has far
    // fewer pixels.
    EXPECT_GT(VideoResolution(1281, 100), VideoResolution(1280, 1080));
    EXPECT_EQ(VideoResolution(640, 360), VideoResolution(640, 360));
    // Equal values must hash alike, or a lookup in a hash container would miss them.
    EXPECT_EQ(qHash(VideoResolution(640, 360)), qHash(VideoResolution(640, 360)));
    EXPECT_EQ(VideoResolution(1280, 720).toString(), QStringLiteral("1280x720"));
    EXPECT_EQ(Framerate(30).toString(), QStringLiteral("30fps"));
}

TEST(Values, ContainersParseIgnoringCase) {
    const std::pair<const char*, const char*> cases[] = {
        {"mp4", "mp4"}, {"MP4", "mp4"}, {"WebM", "webm"}, {"3gpp", "3gpp"}, {"m3u8", "m3u8"}};
    for (const auto& [text, name] : cases) {
        EXPECT_EQ(StreamContainer::parse(QLatin1String(text)).name(), QLatin1String(name));
    }
    EXPECT_EQ(StreamContainer::parse(QStringLiteral("webm")), StreamContainer::webm);
    try {
        StreamContainer::parse(QStringLiteral("mkv"));
        // Reached only if parse() returns. FAIL() leaves the function without throwing, so the
        // handler below cannot hide it.
        FAIL();
    } catch (const InvalidArgumentError& e) {
        EXPECT_EQ(e.argumentName(), QStringLiteral("name"));
        EXPECT_EQ(e.message(), QStringLiteral("Valid values: mp4, webm, 3gpp"));
        EXPECT_EQ(e.invalidValue(), QStringLiteral("mkv"));
    }
}

TEST(Values, QualityFromLabel) {
    // A label may give the height with a p or as width x height, in either case, and a frame rate
    // or HDR after it changes nothing. The height has to be in its place: hd720 contains 720 and
    // is still unknown. A missing label and an empty one are both unknown rather than errors.
    const std::pair<std::optional<QString>, VideoQuality> cases[] = {
        {std::nullopt, VideoQuality::unknown},
        {QStringLiteral("144p"), VideoQuality::low144},
        {QStringLiteral("256x144"), VideoQuality::low144},
        {QStringLiteral("240p"), VideoQuality::low240},
        {QStringLiteral("426x240"), VideoQuality::low240},
        {QStringLiteral("360p"), VideoQuality::medium360},
        {QStringLiteral("480p"), VideoQuality::medium480},
        {QStringLiteral("720P"), VideoQuality::high720},
        {QStringLiteral("1280x720"), VideoQuality::high720},
        {QStringLiteral("1080p60"), VideoQuality::high1080},
        {QStringLiteral("1440p60"), VideoQuality::high1440},
        {QStringLiteral("2160p60 HDR"), VideoQuality::high2160},
        {QStringLiteral("2880p"), VideoQuality::high2880},
        {QStringLiteral("3072p"), VideoQuality::high3072},
        {QStringLiteral("4320p"), VideoQuality::high4320},
        {QStringLiteral("hd720"), VideoQuality::unknown},
        {QStringLiteral("DASH"), VideoQuality::unknown},
        {QString(), VideoQuality::unknown},
    };
    for (const auto& [label, quality] : cases) {
        EXPECT_EQ(VideoQualityUtil::fromLabel(label), quality)
            << label.value_or(QStringLiteral("(none)")).toStdString();
    }
}

TEST(Values, QualityLabelsAndStandardResolutions) {
    EXPECT_EQ(VideoQualityUtil::toLabel(VideoQuality::high1080), QStringLiteral("1080p"));
    EXPECT_EQ(VideoQualityUtil::toLabel(VideoQuality::unknown), QStringLiteral("Unknown"));
    // The widths are fixed values: 240 * 16 / 9 is 426.67, which rounding would turn into 427.
    EXPECT_EQ(VideoQualityUtil::toVideoResolution(VideoQuality::low240), VideoResolution(426, 240));
    EXPECT_EQ(VideoQualityUtil::toVideoResolution(VideoQuality::high3072),
              VideoResolution(4096, 3072));
    // An unknown quality has no size, and -1x-1 stands for that instead of an exception. Callers
    // must check for it before using the numbers.
    EXPECT_EQ(VideoQualityUtil::toVideoResolution(VideoQuality::unknown), VideoResolution(-1, -1));
    EXPECT_EQ(toString(VideoQuality::medium360), QStringLiteral("VideoQuality.medium360"));
    EXPECT_EQ(toString(StreamSource::adaptive), QStringLiteral("StreamSource.adaptive"));
}

TEST(Values, AudioTracksCompareAllThreeFields) {
    const AudioTrack track(QStringLiteral("English"), QStringLiteral("en.4"), true);
    EXPECT_EQ(track, AudioTrack(QStringLiteral("English"), QStringLiteral("en.4"), true));
    // Only the flag differs, so equality on name and id alone would fail here.
    EXPECT_NE(track, AudioTrack(QStringLiteral("English"), QStringLiteral("en.4"), false));
    EXPECT_EQ(track.toString(),
              QStringLiteral("AudioTrack(displayName: English, id: en.4, audioIsDefault: true)"));
    // The bytes are compared, so the order of the keys is part of what is checked.
    EXPECT_EQ(writeJson(track.toJson()),
              QByteArray(R"({"displayName":"English","id":"en.4","audioIsDefault":true})"));
}

}  // namespace
}  // namespace tunora::unspool
