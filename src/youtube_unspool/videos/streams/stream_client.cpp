/*
 * Resolves a video id into one manifest by trying the given client contexts in turn and merging
 * the streams they yield. getManifest runs getStreamsChecked under retry() for a context; that
 * calls getStream, which loads the watch page, then the player answer, then the DASH and HLS
 * manifests the answer names. One deadline, started before the first context, is handed down
 * through these calls. A failing context is logged and remembered, and its failure reaches the
 * caller only when no context produced a stream.
 */
#include "youtube_unspool/videos/streams/stream_client.h"

#include "platform/core/log.h"
#include "youtube_unspool/exceptions/youtube_unspool_exception.h"
#include "youtube_unspool/extensions/log_text.h"
#include "youtube_unspool/extensions/string_utility.h"
#include "youtube_unspool/retry/retry.h"
#include "youtube_unspool/reverse_engineering/manifest_controller.h"
#include "youtube_unspool/reverse_engineering/watch_page.h"
#include "youtube_unspool/reverse_engineering/youtube_http_client.h"
#include "youtube_unspool/videos/streams/stream_info_parser.h"

#include <typeindex>
#include <unordered_set>

namespace tunora::unspool {

namespace {

const Logger& logger() {
    static const Logger log("YoutubeUnspool.StreamsClient");
    return log;
}

// What makes two descriptions the same stream: their class and tag and, for
// streams that carry audio, their audio track.
struct StreamKey {
    // Holds the dynamic class, since typeid is applied to a reference to a polymorphic object; two
    // classes sharing a tag therefore stay distinct.
    std::type_index type;
    std::int64_t tag;
    std::optional<AudioTrack> audioTrack;

    explicit StreamKey(const StreamInfo& stream)
        : type(typeid(stream)), tag(stream.tag()), audioTrack(trackOf(stream)) {}

    // Gives nullopt both for a stream without audio and for an audio stream without a track; the
    // type in the key still tells those apart.
    static std::optional<AudioTrack> trackOf(const StreamInfo& stream) {
        const auto* audio = dynamic_cast<const AudioStreamInfo*>(&stream);
        return audio ? audio->audioTrack() : std::nullopt;
    }

    friend bool operator==(const StreamKey&, const StreamKey&) = default;
};

// Leaves the type out, which is allowed: equal keys still hash alike, and streams that differ only
// in class merely collide and are separated by operator==.
struct StreamKeyHash {
    size_t operator()(const StreamKey& key) const noexcept {
        const size_t tag = ::qHash(qint64(key.tag));
        return key.audioTrack ? tag ^ qHash(*key.audioTrack) : tag;
    }
};

// Streams in the order first added, without duplicates; a later equal
// stream leaves the first in place.
class StreamSet {
  public:
    void add(const StreamList& streams) {
        for (const auto& stream : streams) {
            // insert() reports false for a key already present, so the list grows only on first
            // sight. Entries are dereferenced here and must not be null.
            if (keys_.insert(StreamKey(*stream)).second) {
                streams_.push_back(stream);
            }
        }
    }
    bool empty() const noexcept { return streams_.empty(); }
    // Empties the list but not the keys, so call it last: a stream added again afterwards would be
    // dropped as a duplicate.
    StreamList take() { return std::move(streams_); }

  private:
    std::unordered_set<StreamKey, StreamKeyHash> keys_;
    StreamList streams_;
};

// Used only for log lines, so a value that is not text gives an empty name instead of a failure.
QString clientName(const YoutubeApiClient& context) {
    const Value& name = context.payload["context"]["client"]["clientName"];
    return name.isText() ? name.toText() : QString();
}

void append(StreamList& streams, StreamList more) {
    std::move(more.begin(), more.end(), std::back_inserter(streams));
}

}  // namespace

Task<StreamManifest> StreamClient::getManifest(QString idOrUrl,
                                               std::vector<YoutubeApiClient> contexts,
                                               Probe probe) {
    const VideoId videoId = VideoId::fromString(idOrUrl);
    co_return co_await getManifest(videoId, std::move(contexts), probe);
}

Task<StreamManifest> StreamClient::getManifest(VideoId videoId,
                                               std::vector<YoutubeApiClient> contexts,
                                               Probe probe) {
    const QString& id = videoId.value();
    const Deadline deadline = httpClient_.startDeadline();
    StreamSet streams;
    std::exception_ptr lastFailure;
    for (const YoutubeApiClient& context : contexts) {
        // Once time is up, a context is begun only when none was: its first
        // request then fails with the deadline's failure.
        if (deadline.passed() && (lastFailure || !streams.empty())) {
            // For example, if the first of three contexts fails as the 60 s run out, the other two
            // are skipped and that first failure is rethrown below.
            break;
        }
        const QString name = clientName(context);
        logger().debug(QStringLiteral("Getting stream manifest for video ") + id +
                       QStringLiteral(" with client: ") + name);
        try {
            // Capturing context and deadline by reference is sound because retry() is awaited
            // within this iteration. getStreamsChecked takes the context by value, so every
            // attempt moves from its own copy and the next one starts with an intact context.
            const auto attempt = [this, videoId, &context, &deadline, probe] {
                return getStreamsChecked(videoId, context, deadline, probe);
            };
            const StreamList found = co_await retry(httpClient_, attempt, deadline);
            streams.add(found);
        } catch (...) {
            // Whatever was thrown, the next context still gets its turn; only the latest failure
            // is kept. Streams from earlier contexts stay in the set.
            lastFailure = std::current_exception();
            logger().error(withoutQueries(
                QStringLiteral("Failed to get stream manifest for video ") + id +
                QStringLiteral(" with client: ") + name + QStringLiteral(". Reason: ") +
                describeException(lastFailure) + QLatin1Char('\n')));
        }
    }
    if (streams.empty()) {
        if (lastFailure) {
            std::rethrow_exception(lastFailure);
        }
        // Reached only with an empty context list, because getStreamsChecked throws rather than
        // return an empty list.
        throw VideoUnavailableException(QStringLiteral("Video \"") + id +
                                        QStringLiteral("\" has no available streams"));
    }
    co_return StreamManifest(streams.take());
}

// One attempt as retry() sees it: an answer without streams counts as a failure, and with probing
// on so does a refused first address.
Task<StreamList> StreamClient::getStreamsChecked(VideoId videoId, YoutubeApiClient context,
                                                 Deadline deadline, Probe probe) {
    StreamList streams = co_await getStream(videoId, std::move(context), deadline);
    if (streams.empty()) {
        throw VideoUnavailableException(
            QStringLiteral("Video \"") + videoId.value() +
            QStringLiteral("\" does not contain any playable streams."));
    }
    if (probe == Probe::none) {
        co_return streams;
    }
    // A stream address the service refuses means this attempt's answer is no
    // good; any other answer (a 404 or 500 included) does not.
    const std::shared_ptr<const StreamInfo> first = streams.front();
    // Only the first stream is probed and stands for the whole answer. head() does not validate
    // the status, hence the explicit check below, but a transfer failure or a passed deadline
    // still throws out of this attempt.
    const HttpResponse answer = co_await httpClient_.head(first->url(), std::move(deadline));
    if (answer.status == 403) {
        throw YoutubeUnspoolException(QStringLiteral("Video ") + videoId.value() +
                                      QStringLiteral(" returned 403 (stream: ") +
                                      QString::number(first->tag()) + QLatin1Char(')'));
    }
    co_return streams;
}

Task<StreamList> StreamClient::getStream(VideoId videoId, YoutubeApiClient context,
                                         Deadline deadline) {
    std::optional<WatchPage> watchPage = co_await WatchPage::get(httpClient_, videoId, deadline);
    const PlayerResponse player = co_await controller_.getPlayerResponse(
        videoId, std::move(context), std::move(watchPage), deadline);

    // The purchase checks come before the general playability check, so that a video needing
    // payment is reported as such and not just as unplayable.
    if (const std::optional<QString> preview = player.previewVideoId();
        !isNullOrWhiteSpace(preview)) {
        throw VideoRequiresPurchaseException::preview(videoId, VideoId(*preview));
    }
    const std::optional<QString>& reason = player.videoPlayabilityError();
    // The match is case-sensitive and is made even when the player calls the video playable.
    if (reason && reason->contains(QLatin1String("payment"))) {
        throw VideoRequiresPurchaseException(videoId);
    }
    if (!player.isVideoPlayable()) {
        throw VideoUnplayableException::unplayable(videoId, reason.value_or(QString()));
    }

    // The order matters: the player's own formats come first, then DASH, then HLS. The probe takes
    // the front of this list, and StreamSet keeps the first of equal streams, so a player format
    // wins over its manifest duplicate.
    StreamList streams = co_await parseStreamInfo(player.streams(), videoId, httpClient_, deadline);
    if (const std::optional<QString> url = player.dashManifestUrl(); !isNullOrWhiteSpace(url)) {
        StreamList dashStreams =
            co_await getManifestStreams(ManifestKind::dash, *url, videoId, deadline);
        append(streams, std::move(dashStreams));
    }
    if (const std::optional<QString> url = player.hlsManifestUrl(); !isNullOrWhiteSpace(url)) {
        StreamList hlsStreams =
            co_await getManifestStreams(ManifestKind::hls, *url, videoId, deadline);
        append(streams, std::move(hlsStreams));
    }
    co_return streams;
}

Task<StreamList> StreamClient::getManifestStreams(ManifestKind kind, QString url, VideoId videoId,
                                                  Deadline deadline) {
    // The player answer's own formats are the streams that play; a manifest
    // adds none that the audio source or the downloads use. So a manifest
    // that cannot be fetched or read costs only its own streams, never the
    // attempt. Faults of the code, a closed client and the deadline still
    // end the attempt.
    try {
        StreamInfoProviderList entries;
        if (kind == ManifestKind::dash) {
            const DashManifest dash = co_await controller_.getDashManifest(url, deadline);
            entries = dash.streams();
        } else {
            const HlsManifest hls = co_await controller_.getHlsManifest(url, deadline);
            entries = hls.streams();
        }
        // Awaited inside the try, so a failure while parsing the entries is handled like a failed
        // fetch.
        co_return co_await parseStreamInfo(std::move(entries), videoId, httpClient_, deadline);
    } catch (const ProgramError&) {
        // Handlers are tried in order, so these three rethrows must stay ahead of the broad Error
        // handler, which would otherwise swallow what they match.
        throw;
    } catch (const HttpClientClosedException&) {
        throw;
    } catch (const ResolutionTimedOutException&) {
        throw;
    } catch (const Error& e) {
        const QString name =
            kind == ManifestKind::dash ? QStringLiteral("DASH") : QStringLiteral("HLS");
        // The four-argument arg() fills all places in one pass. Chained calls would rescan
        // inserted text, and an encoded address containing "%2F" would have its "%2" taken for a
        // place marker.
        logger().warning(
            withoutQueries(QStringLiteral("Leaving out the %1 manifest %2 of video %3: %4")
                               .arg(name, url, videoId.value(), e.toString())));
    }
    co_return StreamList{};
}

}  // namespace tunora::unspool
