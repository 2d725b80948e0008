#pragma once

// Every libmpv option, property and command name the audio player uses, in one
// place.

namespace tunora::mpv {

// Options set before initialisation.
inline constexpr const char* kVideoTrack = "vid";
inline constexpr const char* kAudioOutput = "ao";
inline constexpr const char* kLoadScripts = "load-scripts";
inline constexpr const char* kYtdl = "ytdl";

// Options set after initialisation.
inline constexpr const char* kVideoOutput = "vo";
inline constexpr const char* kIdle = "idle";
inline constexpr const char* kKeepOpen = "keep-open";
inline constexpr const char* kNetworkTimeout = "network-timeout";
inline constexpr const char* kCache = "cache";
inline constexpr const char* kCacheOnDisk = "cache-on-disk";
inline constexpr const char* kCacheDir = "cache-dir";
inline constexpr const char* kTitle = "title";
inline constexpr const char* kDemuxerMaxBytes = "demuxer-max-bytes";
inline constexpr const char* kDemuxerMaxBackBytes = "demuxer-max-back-bytes";
inline constexpr const char* kPrefetchPlaylist = "prefetch-playlist";
inline constexpr const char* kLoopFile = "loop-file";
inline constexpr const char* kLoopPlaylist = "loop-playlist";
// Which entry the first start after initialisation plays; libmpv otherwise
// starts that one at the first entry whatever index was asked.
inline constexpr const char* kPlaylistStart = "playlist-start";
inline constexpr const char* kAudioFilters = "af";

// Observed properties.
inline constexpr const char* kTimePos = "time-pos";
inline constexpr const char* kDuration = "duration";
inline constexpr const char* kPause = "pause";
inline constexpr const char* kPlaylistPlayingPos = "playlist-playing-pos";
inline constexpr const char* kPausedForCache = "paused-for-cache";
inline constexpr const char* kDemuxerCacheTime = "demuxer-cache-time";
inline constexpr const char* kEofReached = "eof-reached";
inline constexpr const char* kIdleActive = "idle-active";

// Read while a hook runs, and by tests.
inline constexpr const char* kStreamOpenFilename = "stream-open-filename";
inline constexpr const char* kPlaylistCount = "playlist-count";

// Hooks.
inline constexpr const char* kOnLoadHook = "on_load";

// Commands and their flags.
inline constexpr const char* kLoadFile = "loadfile";
inline constexpr const char* kAppend = "append";
inline constexpr const char* kPlaylistRemove = "playlist-remove";
inline constexpr const char* kPlaylistMove = "playlist-move";
inline constexpr const char* kPlaylistPlayIndex = "playlist-play-index";
inline constexpr const char* kStop = "stop";
inline constexpr const char* kSet = "set";
inline constexpr const char* kKeepPlaylist = "keep-playlist";
inline constexpr const char* kSeek = "seek";
inline constexpr const char* kAbsolute = "absolute";

}  // namespace tunora::mpv
