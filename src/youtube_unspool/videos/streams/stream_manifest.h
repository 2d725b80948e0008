#pragma once

#include "youtube_unspool/videos/streams/stream_info.h"

#include <QString>

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

namespace tunora::unspool {

using StreamList = std::vector<std::shared_ptr<const StreamInfo>>;
using AudioOnlyStreamList = std::vector<std::shared_ptr<const AudioOnlyStreamInfo>>;

struct StreamInfoIterableExt {
    // A new list of the same streams, highest bitrate first; `streams` is left
    // as it is. Equal bitrates keep their relative order.
    template <typename T>
    static std::vector<std::shared_ptr<const T>> sortByBitrate(
        const std::vector<std::shared_ptr<const T>>& streams) {
        auto sorted = streams;
        std::stable_sort(sorted.begin(), sorted.end(),
                         [](const auto& a, const auto& b) { return a->bitrate() > b->bitrate(); });
        return sorted;
    }

    // A text table of the streams, audio-only first, then by resolution and
    // bitrate, under the headings "format code", "extension", "resolution",
    // "quality", "bitrate", "size", "codecs" and "info".
    static QString describe(const StreamList& streams);
};

// All streams found for one video, in the order they were found. Immutable.
class StreamManifest {
  public:
    explicit StreamManifest(StreamList streams) : streams_(std::move(streams)) {}

    const StreamList& streams() const noexcept { return streams_; }
    // The members whose class is AudioOnlyStreamInfo (HLS audio excluded), in
    // manifest order; made on first use and kept.
    const AudioOnlyStreamList& audioOnly() const;

    QString toString() const { return StreamInfoIterableExt::describe(streams_); }

  private:
    StreamList streams_;
    mutable std::optional<AudioOnlyStreamList> audioOnly_;
};

}  // namespace tunora::unspool
