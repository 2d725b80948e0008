/*
 * Builds the HTTP client first, then the controller and video operations upon it.
 */
#include "youtube_unspool/youtube_unspool.h"

namespace tunora::unspool {

YoutubeUnspool::YoutubeUnspool(UnspoolConfig config)
    : httpClient_(std::move(config)),
      controller_(httpClient_),
      videos_(StreamClient(httpClient_, controller_)) {}

}  // namespace tunora::unspool
