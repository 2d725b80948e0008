#pragma once

#include "platform/async/task.h"
#include "youtube_unspool/retry/deadline.h"
#include "youtube_unspool/reverse_engineering/stream_info_provider.h"
#include "youtube_unspool/videos/streams/stream_manifest.h"
#include "youtube_unspool/videos/video_id.h"

#include <memory>
#include <vector>

namespace tunora::unspool {

class YoutubeHttpClient;

using StreamInfoProviderList = std::vector<std::shared_ptr<const StreamInfoProvider>>;

// The typed descriptions of source entries, one per usable entry, in entry
// order. An entry without a readable URL, a DASH entry without a bitrate, and
// an entry without a positive length (from the entry, else from a HEAD
// request through `httpClient`) are skipped. So is, with a warning in the
// log, an entry that cannot be described: a value of an unexpected type, a
// missing tag or bitrate, no codec ("Could not extract stream codec"), a
// media type or container that cannot be read, an incomplete audio track.
// Only the HEAD request's failures (under `deadline`) end the whole
// conversion.
Task<StreamList> parseStreamInfo(StreamInfoProviderList entries, VideoId videoId,
                                 YoutubeHttpClient& httpClient, Deadline deadline = {});

}  // namespace tunora::unspool
