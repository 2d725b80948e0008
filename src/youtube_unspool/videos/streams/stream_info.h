#pragma once

// Typed descriptions of the playable streams of one video.
//
// Every description is a StreamInfo; the capabilities AudioStreamInfo,
// VideoStreamInfo and HlsStreamInfo are mixed in by the six final classes:
//
//   class                 StreamInfo  Audio  Video  Hls
//   AudioOnlyStreamInfo       x         x
//   VideoOnlyStreamInfo       x                x
//   MuxedStreamInfo           x         x      x
//   HlsAudioStreamInfo        x         x             x
//   HlsVideoStreamInfo        x                x      x
//   HlsMuxedStreamInfo        x         x      x      x
//
// Test a description for a capability with dynamic_cast. The classes are
// independent of each other (an HLS muxed stream is not a MuxedStreamInfo).
// Descriptions are immutable, shared as shared_ptr<const …>, and have no
// value equality.

#include "platform/http/media_type.h"
#include "platform/value/value.h"
#include "youtube_unspool/videos/streams/values.h"
#include "youtube_unspool/videos/streams/video_quality.h"
#include "youtube_unspool/videos/video_id.h"

#include <QString>
#include <QUrl>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace tunora::unspool {

// The fields every description has.
struct StreamCommon {
    VideoId videoId;
    std::int64_t tag;  // the service's format number
    QUrl url;
    StreamContainer container;
    FileSize size;  // at least 1 byte
    Bitrate bitrate;
    MediaType codec;  // its "codecs" parameter names the codecs, when given
    QString qualityLabel;
};

class StreamInfo {
  public:
    virtual ~StreamInfo() = default;

    const VideoId& videoId() const noexcept { return common_.videoId; }
    std::int64_t tag() const noexcept { return common_.tag; }
    const QUrl& url() const noexcept { return common_.url; }
    const StreamContainer& container() const noexcept { return common_.container; }
    FileSize size() const noexcept { return common_.size; }
    Bitrate bitrate() const noexcept { return common_.bitrate; }
    const MediaType& codec() const noexcept { return common_.codec; }
    const QString& qualityLabel() const noexcept { return common_.qualityLabel; }
    // The segments of a segmented stream; only audio-only and video-only
    // streams can have any.
    virtual const std::vector<Fragment>& fragments() const;

    // A stream is throttled unless its URL's "ratebypass" is "yes" (any case).
    bool isThrottled() const;

    // One key per field, in the class's field order.
    virtual Value toJson() const = 0;
    // "Audio-only (140 | mp4 | null)", "Video-only (137 | 1920x1080p30 | mp4)", …
    virtual QString toString() const = 0;

  protected:
    explicit StreamInfo(StreamCommon common) : common_(std::move(common)) {}
    // Adds the first six fields (videoId … bitrate), which every class leads with.
    Map leadingJson() const;

  private:
    StreamCommon common_;
};

class AudioStreamInfo {
  public:
    virtual ~AudioStreamInfo() = default;
    const QString& audioCodec() const noexcept { return audioCodec_; }
    // The language track; only an AudioOnlyStreamInfo can have one.
    virtual const std::optional<AudioTrack>& audioTrack() const;

  protected:
    explicit AudioStreamInfo(QString audioCodec) : audioCodec_(std::move(audioCodec)) {}

  private:
    QString audioCodec_;
};

struct VideoDetails {
    QString videoCodec;
    VideoQuality videoQuality;
    VideoResolution videoResolution;
    Framerate framerate;
};

class VideoStreamInfo {
  public:
    virtual ~VideoStreamInfo() = default;
    const QString& videoCodec() const noexcept { return video_.videoCodec; }
    VideoQuality videoQuality() const noexcept { return video_.videoQuality; }
    VideoResolution videoResolution() const noexcept { return video_.videoResolution; }
    Framerate framerate() const noexcept { return video_.framerate; }

  protected:
    explicit VideoStreamInfo(VideoDetails video) : video_(std::move(video)) {}

  private:
    VideoDetails video_;
};

// Marks a stream described by an HLS master playlist.
class HlsStreamInfo {
  public:
    virtual ~HlsStreamInfo() = default;
};

class AudioOnlyStreamInfo final : public StreamInfo, public AudioStreamInfo {
  public:
    AudioOnlyStreamInfo(StreamCommon common, QString audioCodec, std::vector<Fragment> fragments,
                        std::optional<AudioTrack> audioTrack);
    const std::vector<Fragment>& fragments() const override { return fragments_; }
    const std::optional<AudioTrack>& audioTrack() const override { return audioTrack_; }
    // videoId, tag, url, container, size, bitrate, audioCodec, codec,
    // fragments, qualityLabel, audioTrack
    Value toJson() const override;
    QString toString() const override;

  private:
    std::vector<Fragment> fragments_;
    std::optional<AudioTrack> audioTrack_;
};

class VideoOnlyStreamInfo final : public StreamInfo, public VideoStreamInfo {
  public:
    VideoOnlyStreamInfo(StreamCommon common, VideoDetails video, std::vector<Fragment> fragments);
    const std::vector<Fragment>& fragments() const override { return fragments_; }
    // videoId, tag, url, container, size, bitrate, videoCodec, qualityLabel,
    // videoQuality, videoResolution, framerate, fragments, codec
    Value toJson() const override;
    QString toString() const override;

  private:
    std::vector<Fragment> fragments_;
};

class MuxedStreamInfo final : public StreamInfo, public AudioStreamInfo, public VideoStreamInfo {
  public:
    MuxedStreamInfo(StreamCommon common, QString audioCodec, VideoDetails video);
    // videoId, tag, url, container, size, bitrate, audioCodec, videoCodec,
    // videoQuality, videoResolution, framerate, codec, qualityLabel
    Value toJson() const override;
    QString toString() const override;
};

class HlsAudioStreamInfo final : public StreamInfo, public AudioStreamInfo, public HlsStreamInfo {
  public:
    HlsAudioStreamInfo(StreamCommon common, QString audioCodec);
    // videoId, tag, url, container, size, bitrate, audioCodec, codec, qualityLabel
    Value toJson() const override;
    QString toString() const override;
};

class HlsVideoStreamInfo final : public StreamInfo, public VideoStreamInfo, public HlsStreamInfo {
  public:
    HlsVideoStreamInfo(StreamCommon common, VideoDetails video,
                       std::optional<std::int64_t> audioItag);
    // The tag of the audio rendition the variant refers to.
    std::optional<std::int64_t> audioItag() const noexcept { return audioItag_; }
    // videoId, tag, url, container, size, bitrate, videoCodec, videoQuality,
    // videoResolution, framerate, codec, qualityLabel, audioItag
    Value toJson() const override;
    QString toString() const override;

  private:
    std::optional<std::int64_t> audioItag_;
};

class HlsMuxedStreamInfo final : public StreamInfo,
                                 public AudioStreamInfo,
                                 public VideoStreamInfo,
                                 public HlsStreamInfo {
  public:
    HlsMuxedStreamInfo(StreamCommon common, QString audioCodec, VideoDetails video);
    // The keys of MuxedStreamInfo.
    Value toJson() const override;
    QString toString() const override;
};

}  // namespace tunora::unspool
