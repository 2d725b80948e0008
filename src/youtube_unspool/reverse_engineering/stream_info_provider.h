#pragma once

#include "platform/http/media_type.h"
#include "youtube_unspool/videos/streams/values.h"
#include "youtube_unspool/videos/streams/video_quality.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace tunora::unspool {

// One source entry describing a stream: an element of the player answer's
// formats, a DASH representation or an HLS variant. parseStreamInfo() turns
// entries into typed descriptions. nullopt means the entry has no such value;
// an answer may throw when the entry is malformed (see each implementation).
class StreamInfoProvider {
  public:
    virtual ~StreamInfoProvider() = default;

    virtual StreamSource source() const = 0;
    virtual std::int64_t tag() const = 0;
    virtual QString url() const = 0;
    virtual std::optional<std::int64_t> contentLength() const = 0;
    virtual QString container() const = 0;
    virtual std::optional<std::int64_t> bitrate() const = 0;
    virtual std::optional<QString> audioCodec() const = 0;
    virtual std::optional<QString> videoCodec() const = 0;
    virtual bool isAudioOnly() const = 0;
    virtual std::optional<std::int64_t> framerate() const = 0;
    virtual std::optional<QString> qualityLabel() const = 0;
    virtual std::optional<std::int64_t> videoWidth() const = 0;
    virtual std::optional<std::int64_t> videoHeight() const = 0;
    virtual MediaType codec() const = 0;
    virtual std::optional<std::vector<Fragment>> fragments() const { return std::nullopt; }
    virtual std::optional<AudioTrack> audioTrack() const { return std::nullopt; }
    // HLS entries only: the variant has no audio part.
    virtual bool isVideoOnly() const { return false; }
    // HLS entries only: the tag of the audio rendition the variant refers to.
    virtual std::optional<std::int64_t> audioItag() const { return std::nullopt; }
};

}  // namespace tunora::unspool
