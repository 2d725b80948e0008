#include "youtube_unspool/reverse_engineering/dash_manifest.h"

#include "youtube_unspool/exceptions/errors.h"
#include "youtube_unspool/extensions/media_type_text.h"

#include "support/fixtures.h"
#include "unspool_test_kit.h"

#include <gtest/gtest.h>

namespace tunora::unspool {
namespace {

// One entry in one line: tag, media type, URL, picture, frame rate and the
// fragment paths, e.g. "133 video/mp4 https://m.example/133 320x240 30fps [init,s1]".
QString describe(const StreamInfoProvider& entry) {
    const auto number = [](std::optional<std::int64_t> n) {
        return n ? QString::number(*n) : QStringLiteral("-");
    };
    QStringList paths;
    for (const Fragment& fragment : entry.fragments().value_or(std::vector<Fragment>())) {
        paths << fragment.path();
    }
    QString text = QString::number(entry.tag()) + QLatin1Char(' ') + mediaTypeText(entry.codec()) +
                   QLatin1Char(' ') + entry.url();
    if (!entry.isAudioOnly()) {
        text += QLatin1Char(' ') + number(entry.videoWidth()) + QLatin1Char('x') +
                number(entry.videoHeight()) + QLatin1Char(' ') + number(entry.framerate()) +
                QStringLiteral("fps");
    }
    if (!paths.isEmpty()) {
        text += QStringLiteral(" [") + paths.join(QLatin1Char(',')) + QLatin1Char(']');
    }
    return text;
}

QStringList entriesOf(const QString& mpd) {
    const DashManifest manifest = DashManifest::parse(mpd);
    QStringList texts;
    for (const auto& entry : manifest.streams()) {
        texts << describe(*entry);
    }
    return texts;
}

TEST(DashManifest, TheRecordedManifest) {
    TUNORA_NEED_SHARED_FIXTURES();
    const DashManifest manifest = DashManifest::parse(QString::fromUtf8(tunora::test::readFixture(
        tunora::test::sharedFixture(QStringLiteral("dash/vod_static_ondemand_2015.mpd")))));
    const StreamInfoProviderList& entries = manifest.streams();
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(&manifest.streams(), &entries);  // read once

    std::vector<std::int64_t> tags;
    for (const auto& entry : entries) {
        tags.push_back(entry->tag());
        EXPECT_EQ(entry->source(), StreamSource::dash);
        EXPECT_EQ(entry->qualityLabel(), QStringLiteral("DASH"));
        EXPECT_EQ(entry->bitrate(), std::nullopt);
        EXPECT_EQ(entry->contentLength(), std::nullopt);
        EXPECT_EQ(entry->audioTrack(), std::nullopt);
        EXPECT_EQ(entry->container(), QStringLiteral("mp4"));
        // The segment index is not a segment list: no fragments.
        EXPECT_EQ(entry->fragments().value().size(), 0u);
        EXPECT_TRUE(entry->url().startsWith(QStringLiteral("https://r5---sn-vgqs7n76.")));
        EXPECT_TRUE(entry->url().contains(QStringLiteral("&itag=%1&").arg(entry->tag())));
    }
    EXPECT_EQ(tags, (std::vector<std::int64_t>{140, 141, 133, 160}));

    const StreamInfoProvider& audio = *entries[0];
    EXPECT_TRUE(audio.isAudioOnly());
    EXPECT_EQ(mediaTypeText(audio.codec()), QStringLiteral("audio/mp4"));
    EXPECT_EQ(audio.audioCodec(), QStringLiteral("mp4"));
    EXPECT_EQ(audio.videoCodec(), std::nullopt);

    const StreamInfoProvider& video = *entries[2];
    EXPECT_FALSE(video.isAudioOnly());
    EXPECT_EQ(video.videoCodec(), QStringLiteral("mp4"));
    EXPECT_EQ(video.audioCodec(), std::nullopt);
    EXPECT_EQ(video.videoWidth(), 320);
    EXPECT_EQ(video.videoHeight(), 240);
    EXPECT_EQ(video.framerate(), 30);
    EXPECT_EQ(entries[3]->framerate(), 15);
}

struct MpdCase {
    const char* name;
    const char* periods;  // the content of the MPD element
    QStringList entries;
};

void PrintTo(const MpdCase& c, std::ostream* out) { *out << c.name; }

class DashRule : public ::testing::TestWithParam<MpdCase> {};

TEST_P(DashRule, Entries) {
    const MpdCase& c = GetParam();
    const QString mpd =
        QStringLiteral(
            R"(<?xml version="1.0"?><MPD xmlns="urn:mpeg:dash:schema:mpd:2011" xmlns:yt="http://example.com/yt">)") +
        QString::fromUtf8(c.periods) + QStringLiteral("</MPD>");
    test::LogCapture log("YoutubeUnspool.DASHManifest");
    EXPECT_EQ(entriesOf(mpd), c.entries);
}

// Representations that use the adaptation set's base URL.
#define AUDIO_SET(content)                                                                         \
    "<Period><AdaptationSet mimeType=\"audio/mp4\"><BaseURL>https://m.example/a</BaseURL>" content \
    "</AdaptationSet></Period>"

INSTANTIATE_TEST_SUITE_P(
    Table, DashRule,
    ::testing::Values(
        MpdCase{"ProtectedAdaptationSet",
                "<Period><AdaptationSet mimeType=\"audio/mp4\"><ContentProtection/>"
                "<BaseURL>https://m.example/a</BaseURL><Representation id=\"140\"/>"
                "</AdaptationSet></Period>",
                {}},
        MpdCase{"ProtectedRepresentation",
                AUDIO_SET("<Representation id=\"140\"><ContentProtection/></Representation>"
                          "<Representation id=\"141\"/>"),
                {"141 audio/mp4 https://m.example/a"}},
        MpdCase{
            "NeitherAudioNorVideo",
            "<Period><AdaptationSet mimeType=\"text/vtt\"><BaseURL>https://m.example/t</BaseURL>"
            "<Representation id=\"1\"/></AdaptationSet>"
            "<AdaptationSet mimeType=\"audio/mp4\"><BaseURL>https://m.example/a</BaseURL>"
            "<Representation id=\"2\" mimeType=\"application/ttml+xml\"/>"
            "<Representation id=\"3\"/></AdaptationSet></Period>",
            {"3 audio/mp4 https://m.example/a"}},
        MpdCase{"RepresentationAttributesWin",
                "<Period><AdaptationSet mimeType=\"audio/mp4\" id=\"7\" width=\"100\">"
                "<BaseURL>https://m.example/v</BaseURL>"
                "<Representation mimeType=\"video/webm\" width=\"640\" height=\"360\" "
                "frameRate=\"25\"/></AdaptationSet></Period>",
                {"7 video/webm https://m.example/v 640x360 25fps"}},
        MpdCase{"BaseUrlOnTheMpdOnly",
                "<BaseURL>https://m.example/all</BaseURL><Period>"
                "<AdaptationSet mimeType=\"audio/mp4\"><Representation id=\"1\"/>"
                "<Representation id=\"2\"/></AdaptationSet></Period>",
                {"1 audio/mp4 https://m.example/all", "2 audio/mp4 https://m.example/all"}},
        MpdCase{"OwnBaseUrlWins",
                AUDIO_SET("<Representation id=\"1\"><BaseURL>https://m.example/1</BaseURL>"
                          "</Representation><Representation id=\"2\"><BaseURL>"
                          "\n   http://m.example/2 \n </BaseURL></Representation>"
                          "<Representation id=\"3\"/>"),
                {"1 audio/mp4 https://m.example/1", "2 audio/mp4 http://m.example/2",
                 "3 audio/mp4 https://m.example/a"}},
        MpdCase{"RelativeBaseUrlFallsThrough",
                AUDIO_SET("<Representation id=\"1\"><BaseURL>media/1.mp4</BaseURL>"
                          "</Representation>"),
                {"1 audio/mp4 https://m.example/a"}},
        MpdCase{"TimelineWithInitialization",
                AUDIO_SET("<Representation id=\"1\"><SegmentList>"
                          "<Initialization sourceURL=\"init\"/>"
                          "<SegmentTimeline><S d=\"10\" r=\"2\"/></SegmentTimeline>"
                          "<SegmentURL media=\"s1\"/><SegmentURL media=\"s2\"/>"
                          "<SegmentURL media=\"s3\"/></SegmentList></Representation>"),
                {"1 audio/mp4 https://m.example/a [init,s1,s2,s3]"}},
        MpdCase{"TimelineOfSeveralS",
                AUDIO_SET("<Representation id=\"1\"><SegmentList><SegmentTimeline>"
                          "<S t=\"0\" d=\"5\"/><S d=\"5\" r=\"1\"/></SegmentTimeline>"
                          "<SegmentURL media=\"s1\"/><SegmentURL media=\"s2\"/>"
                          "<SegmentURL media=\"s3\"/><SegmentURL media=\"s4\"/>"
                          "</SegmentList></Representation>"),
                {"1 audio/mp4 https://m.example/a [s1,s2,s3]"}},
        MpdCase{"SegmentsWithoutTimeline",
                AUDIO_SET("<Representation id=\"1\"><SegmentList>"
                          "<Initialization sourceURL=\"init\"/><SegmentURL media=\"s1\"/>"
                          "</SegmentList></Representation>"),
                {"1 audio/mp4 https://m.example/a"}},
        // The set's timeline and initialization reach a representation that
        // lists its own segments; a segment list naming no initialization
        // drops the inherited one.
        MpdCase{
            "InheritedTimeline",
            AUDIO_SET("<SegmentList><Initialization sourceURL=\"init\"/><SegmentTimeline>"
                      "<S d=\"1\" r=\"1\"/></SegmentTimeline></SegmentList>"
                      "<Representation id=\"1\"><SegmentList><Initialization "
                      "sourceURL=\"own\"/><SegmentURL media=\"a\"/><SegmentURL media=\"b\"/>"
                      "</SegmentList></Representation>"
                      "<Representation id=\"2\"><SegmentList><SegmentURL media=\"c\"/>"
                      "<SegmentURL media=\"d\"/></SegmentList></Representation>"),
            {"1 audio/mp4 https://m.example/a [own,a,b]", "2 audio/mp4 https://m.example/a [c,d]"}},
        MpdCase{"FractionalFrameRate",
                "<Period><AdaptationSet mimeType=\"video/mp4\"><BaseURL>https://m.example/v"
                "</BaseURL><Representation id=\"1\" frameRate=\"30000/1001\"/>"
                "<Representation id=\"2\" frameRate=\"60\" width=\"1920\"/></AdaptationSet>"
                "</Period>",
                {"1 video/mp4 https://m.example/v -x- -fps",
                 "2 video/mp4 https://m.example/v 1920x- 60fps"}},
        MpdCase{"PrefixedElements",
                "<yt:Period><yt:AdaptationSet mimeType=\"audio/mp4\"><yt:BaseURL>"
                "https://m.example/a</yt:BaseURL><yt:Representation id=\"1\"/>"
                "</yt:AdaptationSet></yt:Period>",
                {}},
        MpdCase{"PrefixedAttributesByLocalName",
                AUDIO_SET("<Representation yt:id=\"9\"/>"),
                {"9 audio/mp4 https://m.example/a"}},
        MpdCase{"SeveralPeriods",
                AUDIO_SET("<Representation id=\"1\"/>") AUDIO_SET("<Representation id=\"2\"/>"),
                {"1 audio/mp4 https://m.example/a", "2 audio/mp4 https://m.example/a"}},
        // A representation that cannot be read is left out; its siblings stay.
        MpdCase{"NoAbsoluteBaseUrl",
                "<Period><AdaptationSet mimeType=\"audio/mp4\"><BaseURL>rel/</BaseURL>"
                "<Representation id=\"1\"/><Representation id=\"2\"><BaseURL>"
                "https://m.example/2</BaseURL></Representation></AdaptationSet></Period>",
                {"2 audio/mp4 https://m.example/2"}},
        MpdCase{"AbsoluteSegmentAddress",
                AUDIO_SET("<Representation id=\"1\"><SegmentList><SegmentTimeline><S d=\"1\"/>"
                          "</SegmentTimeline><SegmentURL media=\"https://cdn.example/s1\"/>"
                          "</SegmentList></Representation><Representation id=\"2\"/>"),
                {"2 audio/mp4 https://m.example/a"}},
        MpdCase{"UnreadableAttributes",
                "<Period><AdaptationSet><BaseURL>https://m.example/a</BaseURL>"
                "<Representation id=\"1\"/>"
                "<Representation id=\"2\" mimeType=\"audio\"/>"
                "<Representation id=\"x3\" mimeType=\"audio/mp4\"/>"
                "<Representation mimeType=\"audio/mp4\"/>"
                "<Representation id=\"5\" mimeType=\"audio/mp4\"/></AdaptationSet></Period>",
                {"5 audio/mp4 https://m.example/a"}},
        MpdCase{"TimelineLongerThanSegments",
                AUDIO_SET("<Representation id=\"1\"><SegmentList><SegmentTimeline>"
                          "<S d=\"1\" r=\"5\"/></SegmentTimeline><SegmentURL media=\"s1\"/>"
                          "</SegmentList></Representation><Representation id=\"2\"/>"),
                {"2 audio/mp4 https://m.example/a"}},
        MpdCase{"MalformedTimeline",
                AUDIO_SET("<Representation id=\"1\"><SegmentList><SegmentTimeline>"
                          "<S d=\"1.5\"/></SegmentTimeline><SegmentURL media=\"s1\"/>"
                          "</SegmentList></Representation><Representation id=\"2\"/>"),
                {"2 audio/mp4 https://m.example/a"}},
        // A period whose own segment list cannot be read takes its content
        // with it; the next period still counts.
        MpdCase{"UnreadablePeriod",
                "<Period><SegmentList><SegmentURL/></SegmentList>"
                "<AdaptationSet mimeType=\"audio/mp4\"><BaseURL>https://m.example/a</BaseURL>"
                "<Representation id=\"1\"/></AdaptationSet></Period>" AUDIO_SET(
                    "<Representation id=\"2\"/>"),
                {"2 audio/mp4 https://m.example/a"}}),
    [](const auto& row) { return row.param.name; });

TEST(DashManifest, ASkippedRepresentationIsLogged) {
    test::LogCapture log("YoutubeUnspool.DASHManifest");
    const QStringList entries = entriesOf(QStringLiteral(
        R"(<MPD><Period><AdaptationSet mimeType="audio/mp4"><Representation id="1"/>)"
        R"(</AdaptationSet></Period></MPD>)"));
    EXPECT_TRUE(entries.isEmpty());
    EXPECT_EQ(log.messages(),
              QStringList(QStringLiteral(
                  "Skipping DASH Representation 1: This kind of DASH Stream is not yet "
                  "implemented. Please open a new issue on this project GitHub.")));
}

TEST(DashManifest, TextThatIsNotXmlIsAFormatError) {
    for (const char* text : {"", "<MPD><Period></MPD>", "not xml at all"}) {
        EXPECT_THROW(DashManifest::parse(QString::fromUtf8(text)), FormatError) << text;
    }
}

}  // namespace
}  // namespace tunora::unspool
