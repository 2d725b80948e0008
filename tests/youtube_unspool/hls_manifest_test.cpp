/*
 * Checks how the text of a master playlist becomes entries, and how those entries become stream
 * descriptions. HlsManifest::parse() turns lines into entries of attributes and an address and
 * logs the lines it cannot use; streams() then reads the tag and the part lengths out of each
 * address and passes over an entry that lacks something it needs. The playlists come from a
 * recorded fixture or are put together by playlist() and variantUrl(). Where log messages are
 * counted, the LogCapture is created before the parsing so that it catches them.
 */
#include "youtube_unspool/reverse_engineering/hls_manifest.h"

#include "youtube_unspool/extensions/media_type_text.h"

#include "support/fixtures.h"
#include "unspool_test_kit.h"

#include <gtest/gtest.h>

namespace tunora::unspool {
namespace {

// Reads a shared fixture, so a test has to run TUNORA_NEED_SHARED_FIXTURES() before it calls this.
QString recordedPlaylist() {
    return QString::fromUtf8(tunora::test::readFixture(
        tunora::test::sharedFixture(QStringLiteral("hls/master_live_2020.m3u8"))));
}

// A variant address of the service's shape with the given audio ("sgoap")
// and video ("sgovp") part parameters, each left out when empty.
QString variantUrl(int tag, const QString& audio, const QString& video) {
    QString url =
        QStringLiteral("https://manifest.example/api/hls_playlist/id/x.0/itag/%1").arg(tag);
    if (!audio.isEmpty()) {
        // Encoding keeps the parameters within one path segment and makes them look as they do in
        // the recorded addresses: "clen=1000;dur=10.0" becomes "clen%3D1000%3Bdur%3D10.0".
        url += QStringLiteral("/sgoap/") + QString::fromLatin1(QUrl::toPercentEncoding(audio));
    }
    if (!video.isEmpty()) {
        url += QStringLiteral("/sgovp/") + QString::fromLatin1(QUrl::toPercentEncoding(video));
    }
    return url + QStringLiteral("/playlist/index.m3u8");
}

// Puts the header and the marker in front, so reading starts at lines[0] and the header causes no
// message that would upset the expected logs.
QString playlist(const QStringList& lines) {
    return QStringLiteral("#EXTM3U\n#EXT-X-INDEPENDENT-SEGMENTS\n") + lines.join(QLatin1Char('\n'));
}

TEST(HlsManifest, TheRecordedPlaylist) {
    TUNORA_NEED_SHARED_FIXTURES();
    test::LogCapture log("YoutubeUnspool.HLSManifest");
    const HlsManifest manifest = HlsManifest::parse(recordedPlaylist());
    ASSERT_EQ(manifest.entries().size(), 6u);
    const HlsManifest::Entry& first = manifest.entries()[0];
    EXPECT_EQ(first.params.value(QStringLiteral("BANDWIDTH")), QStringLiteral("197400"));
    // Attribute values are kept as written, quotes included, and the comma inside the quotes does
    // not end the attribute.
    EXPECT_EQ(first.params.value(QStringLiteral("CODECS")),
              QStringLiteral("\"mp4a.40.5,avc1.42c00b\""));
    EXPECT_EQ(first.params.value(QStringLiteral("RESOLUTION")), QStringLiteral("256x144"));
    EXPECT_EQ(first.params.value(QStringLiteral("CLOSED-CAPTIONS")), QStringLiteral("NONE"));
    EXPECT_TRUE(first.url.startsWith(QStringLiteral("https://manifest.googlevideo.com/")));
    EXPECT_TRUE(first.url.endsWith(QStringLiteral("/playlist/index.m3u8")));
    // The header line comes before the marker and is not read.
    EXPECT_TRUE(log.messages().isEmpty()) << log.messages().join(u'\n').toStdString();

    // The live variants state no part lengths: none can be described, and
    // each is passed over instead of ending the list.
    EXPECT_TRUE(manifest.streams().empty());
    // One message for each of the six entries. It quotes the part parameters in decoded form, with
    // "=" and ";" in place of the percent escapes.
    EXPECT_EQ(log.messages().size(), 6);
    EXPECT_EQ(log.messages()[0], QStringLiteral("Skipping HLS entry: No clen in gir=yes;itag=139"));
}

TEST(HlsManifest, TheRecordedVariantsWithPartLengths) {
    TUNORA_NEED_SHARED_FIXTURES();
    // The recorded addresses with the lengths and duration an on-demand
    // answer carries in its part parameters.
    QString text = recordedPlaylist();
    // The text is patched before parsing, ahead of the "gir" parameter that the recorded parts
    // begin with. The audio parts get a length and a duration, the video parts a length alone.
    text.replace(QStringLiteral("/sgoap/gir%3Dyes"),
                 QStringLiteral("/sgoap/clen%3D1000%3Bdur%3D10.000%3Bgir%3Dyes"));
    text.replace(QStringLiteral("/sgovp/gir%3Dyes"),
                 QStringLiteral("/sgovp/clen%3D5000%3Bgir%3Dyes"));
    const StreamInfoProviderList entries = HlsManifest::parse(text).streams();
    ASSERT_EQ(entries.size(), 6u);
    std::vector<std::int64_t> tags;
    for (const auto& entry : entries) {
        tags.push_back(entry->tag());
    }
    // The descriptions keep the order of the playlist.
    EXPECT_EQ(tags, (std::vector<std::int64_t>{91, 92, 93, 94, 95, 96}));
    const StreamInfoProvider& entry = *entries[0];
    EXPECT_EQ(entry.source(), StreamSource::hls);
    // Both parts are added up: 1000 bytes of audio and 5000 of video.
    EXPECT_EQ(entry.contentLength(), 6000);
    // The stated BANDWIDTH is used as it is. Worked out from length and duration, 6000 bytes over
    // 10 s would give 4800 instead.
    EXPECT_EQ(entry.bitrate(), 197400);
    EXPECT_FALSE(entry.isAudioOnly());
    EXPECT_FALSE(entry.isVideoOnly());
    EXPECT_EQ(entry.audioCodec(), QStringLiteral("mp4a.40.5"));
    EXPECT_EQ(entry.videoCodec(), QStringLiteral("avc1.42c00b"));
    // The label is the text of RESOLUTION, not a form such as "144p"; width and height are the two
    // numbers of that same text.
    EXPECT_EQ(entry.qualityLabel(), QStringLiteral("256x144"));
    EXPECT_EQ(entry.videoWidth(), 256);
    EXPECT_EQ(entry.videoHeight(), 144);
    EXPECT_EQ(entry.framerate(), 30);
    EXPECT_EQ(entry.container(), QStringLiteral("m3u8"));
    EXPECT_EQ(mediaTypeText(entry.codec()),
              QStringLiteral("application/vnd.apple.mpegurl; codecs=\"mp4a.40.5,avc1.42c00b\""));
}

TEST(HlsManifest, WhereReadingStarts) {
    // One playlist text with the exact messages parse() should log, in their order, and the number
    // of entries it should still find.
    struct Case {
        const char* name;
        QString text;
        QStringList logged;
        std::size_t entries;
    };
    // This address has no part lengths and could not be described with a bitrate of its own
    // making, but here the entries are just counted and streams() is not called.
    const QString variant =
        QStringLiteral("#EXT-X-STREAM-INF:BANDWIDTH=1\n") + variantUrl(91, {}, {});
    // With the marker on the second line, reading begins after it and the header goes unnoticed.
    // Otherwise reading begins at the first line, so "#EXTM3U" is itself logged as unknown. An
    // unknown line does not end the reading: the variant that follows it is still found, which is
    // why each row expects one entry.
    const Case cases[] = {
        {"MarkerOnTheSecondLine",
         QStringLiteral("#EXTM3U\n#EXT-X-INDEPENDENT-SEGMENTS\n") + variant,
         {},
         1},
        {"NoMarker", QStringLiteral("#EXTM3U\n") + variant, {"Unknown HLS line: #EXTM3U"}, 1},
        {"VersionAfterTheMarker",
         QStringLiteral("#EXTM3U\n#EXT-X-INDEPENDENT-SEGMENTS\n#EXT-X-VERSION:6\n") + variant,
         {"Unknown HLS line: #EXT-X-VERSION:6"},
         1},
        {"SurroundingBlanksTrimmed",
         QStringLiteral("\n\n #EXTM3U\n") + variant + "\n\n",
         {"Unknown HLS line: #EXTM3U"},
         1},
        // A marker on the first line is not looked for, so that line is read.
        {"MarkerOnTheFirstLine",
         QStringLiteral("#EXT-X-INDEPENDENT-SEGMENTS\n") + variant,
         {"Unknown HLS line: #EXT-X-INDEPENDENT-SEGMENTS"},
         1},
        {"VariantWithoutAddress",
         QStringLiteral("#EXTM3U\n#EXT-X-INDEPENDENT-SEGMENTS\n") + variant +
             "\n#EXT-X-STREAM-INF:BANDWIDTH=2",
         {"HLS variant without address: #EXT-X-STREAM-INF:BANDWIDTH=2"},
         1},
        // A media address's query holds its signature and the client's
        // address; the log keeps only the rest.
        {"AddressLine",
         playlist({"https://media.example/seg/1.ts?ip=10.9.8.7&sig=S3CR3T", variant}),
         {"Unknown HLS line: https://media.example/seg/1.ts"},
         1},
        {"RenditionWithoutUri",
         playlist({"#EXT-X-MEDIA:TYPE=AUDIO,GROUP-ID=\"a\"", variant}),
         {"HLS rendition without URI: #EXT-X-MEDIA:TYPE=AUDIO,GROUP-ID=\"a\""},
         1},
    };
    for (const Case& c : cases) {
        // A capture per row, so that messages of an earlier row are not counted again.
        test::LogCapture log("YoutubeUnspool.HLSManifest");
        const HlsManifest manifest = HlsManifest::parse(c.text);
        EXPECT_EQ(manifest.entries().size(), c.entries) << c.name;
        EXPECT_EQ(log.messages(), c.logged) << c.name;
    }
}

TEST(HlsManifest, RenditionsAndVariants) {
    // Two renditions and four variants make six entries. The variants cover the combinations of
    // parts: 95 has audio and video, 140 audio alone, 134 video alone, and 91 neither.
    const QString text = playlist({
        "#EXT-X-MEDIA:TYPE=SUBTITLES,GROUP-ID=\"s\",URI=\"https://manifest.example/itag/1/subs\"",
        "#EXT-X-MEDIA:TYPE=AUDIO,GROUP-ID=\"234\",NAME=\"a, b\",URI=\"" +
            variantUrl(234, "clen=2000;dur=10.0", {}) + "\"",
        "#EXT-X-STREAM-INF:BANDWIDTH=900000,CODECS=\"mp4a.40.2,avc1.4d401f\","
        "RESOLUTION=1280x720,FRAME-RATE=30,AUDIO=\"234\"",
        variantUrl(95, "clen=1000", "clen=4000"),
        "#EXT-X-STREAM-INF:CODECS=\"mp4a.40.2\"",
        variantUrl(140, "clen=1000;dur=10.0", {}),
        "#EXT-X-STREAM-INF:BANDWIDTH=50000,CODECS=\"avc1.4d401f\",RESOLUTION=640x360,"
        "FRAME-RATE=29.970",
        variantUrl(134, {}, "clen=3000"),
        "#EXT-X-STREAM-INF:BANDWIDTH=10",
        variantUrl(91, {}, {}),
    });
    const HlsManifest manifest = HlsManifest::parse(text);
    ASSERT_EQ(manifest.entries().size(), 6u);
    // The comma within the quoted NAME must not split it into two attributes, and the quotes stay
    // part of the value.
    EXPECT_EQ(manifest.entries()[1].params.value(QStringLiteral("NAME")),
              QStringLiteral("\"a, b\""));
    // A rendition has no address line of its own; its address comes from the URI attribute, here
    // without the quotes.
    EXPECT_EQ(manifest.entries()[1].url, variantUrl(234, "clen=2000;dur=10.0", {}));

    // The subtitles are left out.
    const StreamInfoProviderList entries = manifest.streams();
    ASSERT_EQ(entries.size(), 5u);

    // What one description should report. An empty optional means that the value must be absent,
    // not zero or an empty text.
    struct Expected {
        std::int64_t tag;
        std::int64_t contentLength;
        std::int64_t bitrate;
        bool audioOnly;
        bool videoOnly;
        std::optional<QString> audioCodec;
        std::optional<QString> videoCodec;
        std::optional<std::int64_t> framerate;
        std::optional<QString> qualityLabel;
        std::optional<std::int64_t> audioItag;
        QString codecs;
    };
    // Rendition 234 states no BANDWIDTH, so its bitrate is 2000 bytes * 8 / 10 s = 1600. Variant
    // 95 adds 1000 and 4000 bytes and takes audioItag 234 from its AUDIO group. A single codec is
    // reported as both audio and video codec and so appears twice in the joined list.
    // FRAME-RATE=29.970 yields no frame rate, whereas 30 does. Variant 91, with no parts, has
    // length 0 and counts as audio-only and video-only at once.
    const Expected expected[] = {
        {234, 2000, 1600, true, false, {}, {}, {}, {}, {}, ""},
        {95, 5000, 900000, false, false, "mp4a.40.2", "avc1.4d401f", 30, "1280x720", 234,
         "mp4a.40.2,avc1.4d401f"},
        // Without BANDWIDTH: 1000 bytes over 10 s.
        {140, 1000, 800, true, false, "mp4a.40.2", "mp4a.40.2", {}, {}, {}, "mp4a.40.2,mp4a.40.2"},
        {134,
         3000,
         50000,
         false,
         true,
         "avc1.4d401f",
         "avc1.4d401f",
         {},
         "640x360",
         {},
         "avc1.4d401f,avc1.4d401f"},
        {91, 0, 10, true, true, {}, {}, {}, {}, {}, ""},
    };
    // The table is indexed alongside the entries, which is in bounds because the size of 5 was
    // asserted above.
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const StreamInfoProvider& entry = *entries[i];
        const Expected& e = expected[i];
        SCOPED_TRACE(e.tag);
        EXPECT_EQ(entry.tag(), e.tag);
        EXPECT_EQ(entry.contentLength(), e.contentLength);
        EXPECT_EQ(entry.bitrate(), e.bitrate);
        EXPECT_EQ(entry.isAudioOnly(), e.audioOnly);
        EXPECT_EQ(entry.isVideoOnly(), e.videoOnly);
        EXPECT_EQ(entry.audioCodec(), e.audioCodec);
        EXPECT_EQ(entry.videoCodec(), e.videoCodec);
        EXPECT_EQ(entry.framerate(), e.framerate);
        EXPECT_EQ(entry.qualityLabel(), e.qualityLabel);
        EXPECT_EQ(entry.audioItag(), e.audioItag);
        EXPECT_EQ(entry.codec().parameter(u"codecs"), e.codecs);
    }
}

TEST(HlsManifest, AnEntryThatCannotBeDescribedIsPassedOver) {
    // The default attributes leave out BANDWIDTH on purpose: the bitrate must then come from the
    // length and duration in the address, which some rows withhold.
    struct Case {
        const char* name;
        QString url;
        QString attributes = QStringLiteral("CODECS=\"mp4a.40.2\"");
    };
    // Each row lacks one thing needed for a description: a numeric tag after "itag", a length for
    // a part that is present, or a duration above zero to divide by. The last row states
    // BANDWIDTH, so that the missing codecs are the sole reason left to pass it over.
    const Case unusable[] = {
        {"NoItag", QStringLiteral("https://manifest.example/id/x/playlist/index.m3u8")},
        {"ItagNotANumber", QStringLiteral("https://manifest.example/itag/hd/index.m3u8")},
        {"ItagLast", QStringLiteral("https://manifest.example/itag")},
        {"AudioPartWithoutLength", variantUrl(1, "dur=10.0", {})},
        {"VideoPartWithoutLength", variantUrl(1, {}, "gir=yes")},
        {"NoDurationForTheBitrate", variantUrl(1, "clen=100", {})},
        {"ZeroDuration", variantUrl(1, "clen=100;dur=0.0", {})},
        // Audio and video would make a muxed stream, which needs its codecs.
        {"BothPartsWithoutCodecs", variantUrl(1, "clen=100", "clen=900"),
         QStringLiteral("BANDWIDTH=5000")},
    };
    for (const auto& [name, url, attributes] : unusable) {
        test::LogCapture log("YoutubeUnspool.HLSManifest");
        // A good variant follows the bad one, to show that the list goes on. Its BANDWIDTH=1
        // spares it the duration that it does not state.
        const QString text =
            playlist({"#EXT-X-STREAM-INF:" + attributes, url, "#EXT-X-STREAM-INF:BANDWIDTH=1",
                      variantUrl(2, "clen=10", {})});
        const StreamInfoProviderList entries = HlsManifest::parse(text).streams();
        ASSERT_EQ(entries.size(), 1u) << name;
        EXPECT_EQ(entries[0]->tag(), 2) << name;
        // The message belongs to the skipped entry; the good one logs nothing.
        EXPECT_EQ(log.messages().size(), 1) << name;
    }

    test::LogCapture log("YoutubeUnspool.HLSManifest");
    // This entry has a tag, a length and a bitrate, so the RESOLUTION that is not of the form
    // width x height is what drops it.
    const StreamInfoProviderList entries =
        HlsManifest::parse(playlist({"#EXT-X-STREAM-INF:BANDWIDTH=1,RESOLUTION=720p",
                                     variantUrl(3, "clen=10", {})}))
            .streams();
    EXPECT_TRUE(entries.empty());
}

}  // namespace
}  // namespace tunora::unspool
