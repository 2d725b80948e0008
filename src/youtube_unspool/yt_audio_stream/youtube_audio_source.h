#pragma once

// YouTubeAudioSource: the queue entry of a song played from the video
// service. The audio player asks it for byte ranges; it resolves the video's
// audio streams once, keeps the stream its quality chooses, and fetches each
// range from that stream's address.
//
// Error contract of request(): RangeNotSatisfiableError for a start at or
// past the stream's size (nothing is fetched); any other failure (resolution,
// no audio-only stream, the fetch, a media host answer other than the range)
// is an AudioError "Failed to load audio: " + the failure's text, with the
// failure as its inner exception. An answer of 403 or 410 (the address
// expired while the entry waited) drops the chosen stream and resolves once
// more before failing.
//
// Requests: the resolution leaves out the probe of the first stream (see
// StreamClient): the first range asked of the chosen stream tells whether
// its address is refused. With `resolutions`, the stream another source of
// the program chose for the same video and quality is taken while its
// address is valid, and a stream this one chooses is kept there.

#include "platform/audio/audio_source.h"
#include "youtube_unspool/reverse_engineering/youtube_http_client.h"
#include "youtube_unspool/videos/streams/stream_info.h"

#include <QString>

#include <memory>

namespace tunora::unspool {

class StreamResolutions;
class YoutubeUnspool;

class YouTubeAudioSource final : public ByteRangeSource {
  public:
    // `quality` is the lower-cased streaming quality, "high" or "low".
    YouTubeAudioSource(QString videoId, QString quality, std::optional<MediaItem> tag,
                       UnspoolConfig config = UnspoolConfig::fromBuild(),
                       std::shared_ptr<StreamResolutions> resolutions = nullptr);
    ~YouTubeAudioSource() override;

    const QString& videoId() const noexcept { return videoId_; }
    const QString& quality() const noexcept { return quality_; }

    Task<ByteRangeResponse> request(std::optional<qint64> start,
                                    std::optional<qint64> end) override;

    // The chosen stream, resolved on first use. Throws the resolution's
    // failures, and YoutubeUnspoolException "No audio stream available for
    // this video." when the manifest has no audio-only stream; a failed
    // choice is tried again next time.
    Task<std::shared_ptr<const AudioOnlyStreamInfo>> _getStreamInfo();

  private:
    Task<ByteRangeResponse> fetch(std::optional<qint64> start, std::optional<qint64> end);

    QString videoId_;
    QString quality_;
    std::unique_ptr<YoutubeUnspool> unspool_;
    std::shared_ptr<StreamResolutions> resolutions_;
    std::shared_ptr<const AudioOnlyStreamInfo> chosen_;
};

}  // namespace tunora::unspool
