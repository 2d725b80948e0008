#pragma once

#include "platform/value/value.h"
#include "youtube_unspool/extensions/lazy.h"
#include "youtube_unspool/videos/streams/stream_info_parser.h"

#include <QString>

#include <optional>

namespace tunora::unspool {

// The answer of the player request.
//
// Error contract: a key holding a value of an unexpected type throws
// FormatError (or ProgramError where an object is expected); an answer
// without a playability status throws ProgramError from playabilityStatus()
// and the answers built on it.
class PlayerResponse {
  public:
    explicit PlayerResponse(Value root) : root_(std::move(root)) {}

    // Throws JsonError for text that is not JSON and ProgramError for JSON
    // that is not an object.
    static PlayerResponse parse(const QString& text);

    const Value& root() const noexcept { return root_; }

    // "playabilityStatus"."status".
    const QString& playabilityStatus() const;
    // The status is "ok", in any case.
    bool isVideoPlayable() const;
    // "playabilityStatus"."reason".
    const std::optional<QString>& videoPlayabilityError() const;
    // The id of the trailer of a video that must be bought, when the answer names one.
    std::optional<QString> previewVideoId() const;

    // "streamingData"."formats" as source entries (source muxed).
    const StreamInfoProviderList& muxedStreams() const;
    // "streamingData"."adaptiveFormats" as source entries (source adaptive).
    const StreamInfoProviderList& adaptiveStreams() const;
    // The muxed, then the adaptive entries.
    const StreamInfoProviderList& streams() const;

    std::optional<QString> hlsManifestUrl() const;
    std::optional<QString> dashManifestUrl() const;

  private:
    StreamInfoProviderList formats(const char* key, StreamSource source) const;

    Value root_;
    Lazy<QString> playabilityStatus_;
    Lazy<std::optional<QString>> videoPlayabilityError_;
    Lazy<StreamInfoProviderList> muxedStreams_;
    Lazy<StreamInfoProviderList> adaptiveStreams_;
    Lazy<StreamInfoProviderList> streams_;
};

}  // namespace tunora::unspool
