#pragma once

#include "youtube_unspool/videos/streams/stream_client.h"

namespace tunora::unspool {

// The video operations of a YoutubeUnspool.
class VideoClient {
  public:
    explicit VideoClient(StreamClient streamClient) : streamClient_(streamClient) {}

    StreamClient& streamClient() noexcept { return streamClient_; }

  private:
    StreamClient streamClient_;
};

}  // namespace tunora::unspool
