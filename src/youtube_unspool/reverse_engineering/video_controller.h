#pragma once

#include "platform/async/task.h"
#include "youtube_unspool/retry/deadline.h"
#include "youtube_unspool/reverse_engineering/player_response.h"
#include "youtube_unspool/reverse_engineering/watch_page.h"
#include "youtube_unspool/reverse_engineering/youtube_api_client.h"
#include "youtube_unspool/videos/video_id.h"

#include <optional>

namespace tunora::unspool {

class YoutubeHttpClient;

// Asks the player endpoint for a video's streams. Does not own its client,
// which must outlive it.
class VideoController {
  public:
    explicit VideoController(YoutubeHttpClient& httpClient) : httpClient_(httpClient) {}

    YoutubeHttpClient& httpClient() const noexcept { return httpClient_; }

    // The player answer for `videoId` as the client context `client` asks for
    // it. With a watch page, the request carries the page's visitor data,
    // cookies and signature timestamp ("STS").
    //
    // Error contract: the validated POST's failures (youtube_http_client.h);
    // ProgramError for a context without client name and version texts, or a
    // page configuration without INNERTUBE_CONTEXT.client.visitorData; the
    // failures of WatchPage::ytCfg() and PlayerResponse::parse().
    Task<PlayerResponse> getPlayerResponse(VideoId videoId, YoutubeApiClient client,
                                           std::optional<WatchPage> watchPage = std::nullopt,
                                           Deadline deadline = {});

  private:
    YoutubeHttpClient& httpClient_;
};

}  // namespace tunora::unspool
