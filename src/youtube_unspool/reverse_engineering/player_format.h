#pragma once

#include "platform/value/value.h"
#include "youtube_unspool/extensions/lazy.h"
#include "youtube_unspool/reverse_engineering/stream_info_provider.h"

namespace tunora::unspool {

// A source entry over one element of the player answer's "formats" (source
// muxed) or "adaptiveFormats" (source adaptive).
//
// Error contract: a key holding a value of another type than expected throws
// FormatError; a missing "itag", "mimeType" or URL, or an incomplete
// "audioTrack", throws ProgramError; a "mimeType" that is not a media type
// throws FormatError. Computed answers are kept; a failed one is not.
class PlayerFormatStreamInfo final : public StreamInfoProvider {
  public:
    PlayerFormatStreamInfo(Value format, StreamSource source);

    const Value& format() const noexcept { return format_; }

    StreamSource source() const override { return source_; }
    std::int64_t tag() const override;
    // "url", else the "url" of the "cipher" query, else that of the
    // "signatureCipher" query, taken as it is (no signature is added).
    QString url() const override;
    // "contentLength", else the "clen" parameter of the URL.
    std::optional<std::int64_t> contentLength() const override;
    QString container() const override;
    std::optional<std::int64_t> bitrate() const override;
    std::optional<QString> audioCodec() const override;
    std::optional<QString> videoCodec() const override;
    bool isAudioOnly() const override;
    std::optional<std::int64_t> framerate() const override;
    // "" when the format has none.
    std::optional<QString> qualityLabel() const override;
    std::optional<std::int64_t> videoWidth() const override;
    std::optional<std::int64_t> videoHeight() const override;
    MediaType codec() const override;
    std::optional<AudioTrack> audioTrack() const override;

  private:
    // The "codecs" parameter of the media type, lower-cased.
    std::optional<QString> codecs() const;

    Value format_;
    StreamSource source_;
    Lazy<QString> url_;
    Lazy<MediaType> codec_;
    Lazy<std::optional<std::int64_t>> contentLength_;
};

}  // namespace tunora::unspool
