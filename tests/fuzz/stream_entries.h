#pragma once

// Reading every field of source entries, for the manifest and player
// targets.

#include "youtube_unspool/reverse_engineering/stream_info_provider.h"

namespace tunora::fuzz {

// Calls every accessor of the entry (what parseStreamInfo may call).
inline void readEveryField(const unspool::StreamInfoProvider& entry) {
    (void)entry.source();
    (void)entry.tag();
    (void)entry.url();
    (void)entry.contentLength();
    (void)entry.container();
    (void)entry.bitrate();
    (void)entry.audioCodec();
    (void)entry.videoCodec();
    (void)entry.isAudioOnly();
    (void)entry.framerate();
    (void)entry.qualityLabel();
    (void)entry.videoWidth();
    (void)entry.videoHeight();
    (void)entry.codec();
    (void)entry.fragments();
    (void)entry.audioTrack();
    (void)entry.isVideoOnly();
    (void)entry.audioItag();
}

}  // namespace tunora::fuzz
