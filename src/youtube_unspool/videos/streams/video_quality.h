#pragma once

#include "youtube_unspool/videos/streams/values.h"

#include <QString>

#include <optional>

namespace tunora::unspool {

// The video-quality scale, in ordinal order.
enum class VideoQuality {
    unknown,
    low144,
    low240,
    medium360,
    medium480,
    high720,
    high1080,
    high1440,
    high2160,
    high2880,
    high3072,
    high4320,
};

// The value's name ("high1080"), as the JSON forms hold it.
QString videoQualityName(VideoQuality quality);
// "VideoQuality.high1080"
QString toString(VideoQuality quality);

struct VideoQualityUtil {
    // The quality a label names ("1080p60", "720P", "426x240"); only the
    // leading number counts. No label, or one it does not know: unknown.
    static VideoQuality fromLabel(const std::optional<QString>& label);
    // "1080p"; "Unknown" for unknown.
    static QString toLabel(VideoQuality quality);
    // The standard picture size of a quality; -1 x -1 for unknown.
    static VideoResolution toVideoResolution(VideoQuality quality);
};

// Where a source entry came from: the player answer's combined formats
// (muxed) or adaptive formats, a DASH manifest or an HLS master playlist.
enum class StreamSource { muxed, adaptive, dash, hls };

// "StreamSource.muxed"
QString toString(StreamSource source);

}  // namespace tunora::unspool
