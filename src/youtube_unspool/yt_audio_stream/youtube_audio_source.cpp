#include "youtube_unspool/yt_audio_stream/youtube_audio_source.h"

#include "platform/audio/audio_error.h"
#include "youtube_unspool/exceptions/youtube_unspool_exception.h"
#include "youtube_unspool/youtube_unspool.h"
#include "youtube_unspool/yt_audio_stream/download_stream.h"
#include "youtube_unspool/yt_audio_stream/stream_resolutions.h"

namespace tunora::unspool {

YouTubeAudioSource::YouTubeAudioSource(QString videoId, QString quality,
                                       std::optional<MediaItem> tag, UnspoolConfig config,
                                       std::shared_ptr<StreamResolutions> resolutions)
    : ByteRangeSource(std::move(tag)),
      videoId_(std::move(videoId)),
      quality_(std::move(quality)),
      unspool_(std::make_unique<YoutubeUnspool>(std::move(config))),
      resolutions_(std::move(resolutions)) {}

YouTubeAudioSource::~YouTubeAudioSource() = default;

Task<std::shared_ptr<const AudioOnlyStreamInfo>> YouTubeAudioSource::_getStreamInfo() {
    if (chosen_) {
        // A copy: QCoro's Task would move from the member itself, and the
        // next range would resolve the video again.
        co_return std::shared_ptr<const AudioOnlyStreamInfo>(chosen_);
    }
    if (resolutions_) {
        if (std::shared_ptr<const AudioOnlyStreamInfo> kept =
                resolutions_->find(videoId_, quality_)) {
            chosen_ = kept;
            co_return kept;
        }
    }
    std::vector<YoutubeApiClient> contexts{
        YoutubeApiClient::androidVrContext(unspool_->httpClient().config().videoOrigin)};
    const StreamManifest manifest = co_await unspool_->videos().streamClient().getManifest(
        videoId_, std::move(contexts), StreamClient::Probe::none);
    auto stream = chooseAudioStream(manifest, quality_);
    if (!stream) {
        throw YoutubeUnspoolException(QStringLiteral("No audio stream available for this video."));
    }
    chosen_ = stream;
    if (resolutions_) {
        resolutions_->keep(videoId_, quality_, stream);
    }
    co_return stream;
}

Task<ByteRangeResponse> YouTubeAudioSource::request(std::optional<qint64> start,
                                                    std::optional<qint64> end) {
    std::exception_ptr failure;
    try {
        co_return co_await fetch(start, end);
    } catch (const RangeNotSatisfiableError&) {
        throw;
    } catch (...) {
        failure = std::current_exception();
    }
    throw AudioError(QStringLiteral("Failed to load audio: ") + describeException(failure),
                     failure);
}

Task<ByteRangeResponse> YouTubeAudioSource::fetch(std::optional<qint64> start,
                                                  std::optional<qint64> end) {
    for (int attempt = 0;; ++attempt) {
        const std::shared_ptr<const AudioOnlyStreamInfo> info = co_await _getStreamInfo();
        const qint64 size = info->size().totalBytes();
        const qint64 first = start.value_or(0);
        if (first >= size) {
            throw RangeNotSatisfiableError(size);
        }
        qint64 stop = end ? *end : (info->isThrottled() ? first + kThrottledRangeBytes : size);
        stop = std::min(stop, size);
        if (stop <= first) {
            throw ProgramError(QStringLiteral("A range must end after its start"));
        }
        HttpStream stream = co_await _downloadStream(info->url(), first, stop - 1);
        const int status = stream.head().status;
        const bool expired = status == 403 || status == 410;
        if (expired && attempt == 0) {
            // The address expired while the entry waited: resolve afresh.
            chosen_.reset();
            if (resolutions_) {
                resolutions_->forget(videoId_, quality_, info);
            }
            continue;
        }
        acceptMediaAnswer(stream.head(), first);
        ByteRangeResponse response;
        response.sourceLength = size;
        response.contentLength = stop - first;
        response.offset = first;
        response.contentType = info->codec().essence();
        response.stream = mediaBody(std::move(stream), stop - first);
        co_return response;
    }
}

}  // namespace tunora::unspool
