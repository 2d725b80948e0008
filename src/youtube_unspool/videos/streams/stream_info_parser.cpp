/*
 * Converts the entries of a player answer or manifest into typed stream descriptions, one entry at
 * a time. parseStreamInfo() first reads what decides whether an entry is usable, asks the server
 * for a length only if the entry states none, and then lets describe() choose the class from the
 * source and the codecs. The helpers report bad data by throwing, and the loop turns that into a
 * logged skip. The length request stands outside both try blocks, so its failures reach the
 * caller.
 */
#include "youtube_unspool/videos/streams/stream_info_parser.h"

#include "youtube_unspool/exceptions/errors.h"
#include "youtube_unspool/exceptions/youtube_unspool_exception.h"
#include "youtube_unspool/extensions/log_text.h"
#include "youtube_unspool/extensions/string_utility.h"
#include "youtube_unspool/reverse_engineering/youtube_http_client.h"

#include "platform/core/log.h"

namespace tunora::unspool {

namespace {

// The URL of an entry, or nullopt when it cannot be read or parsed.
std::optional<QUrl> readUrl(const StreamInfoProvider& entry) {
    // A URL that throws when read and one that parses as invalid end alike, as nullopt. The caller
    // then drops the entry without a log line, unlike other read failures.
    try {
        QUrl url(entry.url());
        return url.isValid() ? std::optional(std::move(url)) : std::nullopt;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// The dereference relies on throwMissing() not returning. The name in what goes into the error.
template <typename T>
T required(std::optional<T> value, const char* what) {
    if (!value) {
        throwMissing(QLatin1String(what));
    }
    return std::move(*value);
}

// The entry's size counts only when both sides are given: with a width of 1920 and no height, the
// resolution comes from the quality label instead. A missing frame rate becomes 24.
VideoDetails videoDetails(const StreamInfoProvider& entry, QString videoCodec) {
    const VideoQuality quality = VideoQualityUtil::fromLabel(entry.qualityLabel());
    const auto width = entry.videoWidth();
    const auto height = entry.videoHeight();
    return VideoDetails{
        .videoCodec = std::move(videoCodec),
        .videoQuality = quality,
        .videoResolution = width && height ? VideoResolution(*width, *height)
                                           : VideoQualityUtil::toVideoResolution(quality),
        .framerate = Framerate(entry.framerate().value_or(24)),
    };
}

std::shared_ptr<const StreamInfo> describe(const StreamInfoProvider& entry, StreamCommon common) {
    const std::optional<QString> audioCodec = entry.audioCodec();
    const std::optional<QString> videoCodec = entry.videoCodec();
    // Writes into the captured common, so it has to run before common is moved into a description.
    // The label is derived from the quality, not copied from the entry.
    const auto labelled = [&](VideoDetails video) {
        common.qualityLabel = VideoQualityUtil::toLabel(video.videoQuality);
        return video;
    };

    // HLS entries are sorted by their own audio-only and video-only flags, not by which codecs
    // they name.
    if (entry.source() == StreamSource::hls) {
        if (entry.isAudioOnly()) {
            // The variant's own codec and label are not used for HLS audio.
            return std::make_shared<HlsAudioStreamInfo>(std::move(common), QString());
        }
        // A missing codec is tolerated here and becomes an empty text.
        if (entry.isVideoOnly()) {
            VideoDetails video = labelled(videoDetails(entry, videoCodec.value_or(QString())));
            return std::make_shared<HlsVideoStreamInfo>(std::move(common), std::move(video),
                                                        entry.audioItag());
        }
        // Whatever is neither audio-only nor video-only counts as muxed and must name both codecs;
        // if one is missing, required() throws and the entry is skipped.
        VideoDetails video = labelled(videoDetails(entry, required(videoCodec, "videoCodec")));
        return std::make_shared<HlsMuxedStreamInfo>(
            std::move(common), required(audioCodec, "audioCodec"), std::move(video));
    }

    // For other sources the codec texts decide, and a blank one counts as missing. With both
    // codecs named, a DASH entry becomes muxed and an adaptive one video-only.
    if (!isNullOrWhiteSpace(videoCodec)) {
        VideoDetails video = labelled(videoDetails(entry, *videoCodec));
        // An adaptive format that names both codecs is still video-only.
        if (!isNullOrWhiteSpace(audioCodec) && entry.source() != StreamSource::adaptive) {
            return std::make_shared<MuxedStreamInfo>(std::move(common), *audioCodec,
                                                     std::move(video));
        }
        return std::make_shared<VideoOnlyStreamInfo>(
            std::move(common), std::move(video),
            entry.fragments().value_or(std::vector<Fragment>()));
    }

    if (isNullOrWhiteSpace(audioCodec)) {
        throw YoutubeUnspoolException(QStringLiteral("Could not extract stream codec"));
    }
    // The one branch that takes the entry's own label, so an audio entry without a label is
    // skipped.
    common.qualityLabel = required(entry.qualityLabel(), "qualityLabel");
    return std::make_shared<AudioOnlyStreamInfo>(
        std::move(common), *audioCodec, entry.fragments().value_or(std::vector<Fragment>()),
        entry.audioTrack());
}

const Logger& parserLog() {
    static const Logger log("YoutubeUnspool.StreamsClient");
    return log;
}

// The tag is optional because reading it may be what failed. Both texts go into one arg() call, so
// a "%1" inside the error message is not replaced.
void logSkipped(std::optional<std::int64_t> tag, const Error& why) {
    parserLog().warning(withoutQueries(
        QStringLiteral("Skipping stream entry %1: %2")
            .arg(tag ? QString::number(*tag) : QStringLiteral("without tag"), why.toString())));
}

}  // namespace

// The entries and the id are taken by value and so live in the coroutine across the wait;
// httpClient is a reference and must outlive the task.
Task<StreamList> parseStreamInfo(StreamInfoProviderList entries, VideoId videoId,
                                 YoutubeHttpClient& httpClient, Deadline deadline) {
    StreamList streams;
    for (const auto& entry : entries) {
        // Reading an entry does no I/O, so every failure while reading it is
        // about the entry itself: it is skipped and logged, and the other
        // entries of the answer still give their streams. Only the length
        // request below can fail the whole conversion.
        std::optional<std::int64_t> tag;
        std::optional<QUrl> url;
        std::optional<std::int64_t> length;
        try {
            // Read first, so that a later failure of this entry is logged with its tag.
            tag = entry->tag();
            url = readUrl(*entry);
            // A DASH representation states no bitrate, and a description needs
            // one: such an entry is passed over, before any request is spent on it.
            if (!url || (entry->source() == StreamSource::dash && !entry->bitrate())) {
                continue;
            }
            length = entry->contentLength();
        } catch (const Error& e) {
            logSkipped(tag, e);
            continue;
        }
        if (!length) {
            // Requests run one after another under the same deadline. A failure here also discards
            // the streams already collected.
            length = co_await httpClient.getContentLength(*url, deadline);
        }
        // An entry that states a length of 0 ends here without a request, because it does have a
        // value; so does one whose length the server did not give.
        if (length.value_or(0) <= 0) {
            continue;
        }
        try {
            // A non-DASH entry without a bitrate fails here and is logged. The label starts empty
            // and is filled in by describe(), except for HLS audio.
            StreamCommon common{
                .videoId = videoId,
                .tag = *tag,
                .url = std::move(*url),
                .container = StreamContainer::parse(entry->container()),
                .size = FileSize(*length),
                .bitrate = Bitrate(required(entry->bitrate(), "bitrate")),
                .codec = entry->codec(),
                .qualityLabel = {},
            };
            streams.push_back(describe(*entry, std::move(common)));
        } catch (const Error& e) {
            logSkipped(tag, e);
        }
    }
    // May be empty, which is not an error at this level.
    co_return streams;
}

}  // namespace tunora::unspool
