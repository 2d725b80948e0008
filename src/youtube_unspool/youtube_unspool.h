#pragma once

#include "youtube_unspool/reverse_engineering/manifest_controller.h"
#include "youtube_unspool/reverse_engineering/youtube_http_client.h"
#include "youtube_unspool/videos/video_client.h"

namespace tunora::unspool {

// A stream-resolution client: one HTTP client and the operations built on it.
// Each byte-range audio source has its own; the local stream server and the
// downloads share one each. Its HTTP client is never closed. Neither copied
// nor moved: its parts refer to each other.
//
//   YoutubeUnspool unspool;
//   const StreamManifest manifest = co_await unspool.videos().streamClient().getManifest(
//       videoId, {YoutubeApiClient::androidVrContext(unspool.httpClient().config().videoOrigin)});
class YoutubeUnspool {
  public:
    explicit YoutubeUnspool(UnspoolConfig config = UnspoolConfig::fromBuild());
    YoutubeUnspool(const YoutubeUnspool&) = delete;
    YoutubeUnspool& operator=(const YoutubeUnspool&) = delete;

    YoutubeHttpClient& httpClient() noexcept { return httpClient_; }
    VideoClient& videos() noexcept { return videos_; }

  private:
    YoutubeHttpClient httpClient_;
    ManifestController controller_;
    VideoClient videos_;
};

}  // namespace tunora::unspool
