#pragma once

#include "platform/async/task.h"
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
// request through `httpClient`) are skipped.
// Every other failure ends the whole conversion: "Could not extract stream
// codec" (YoutubeUnspoolException) for an entry naming no codec, the HEAD
// request's failures, and the entry's own failures; a missing bitrate or a
// container name StreamContainer::parse rejects is a ProgramError.
Task<StreamList> parseStreamInfo(StreamInfoProviderList entries, VideoId videoId,
                                 YoutubeHttpClient& httpClient);

}  // namespace tunora::unspool
