// The player answer → stream descriptions.
//
// Properties: only JsonError and ProgramError leave PlayerResponse::parse;
// only FormatError and ProgramError (the documented malformed-answer
// failures) leave its accessors; parseStreamInfo never throws (an entry it
// cannot describe is skipped), gives at most one description per entry,
// each with the tag of an entry and a size of at least one byte, and each
// description writes itself as JSON and as text.
//
// No request leaves the process: every entry is given a length when it
// states none, so parseStreamInfo never asks a server for one.
#include "fuzz_kit.h"
#include "stream_entries.h"

#include "platform/json/json.h"
#include "youtube_unspool/exceptions/errors.h"
#include "youtube_unspool/reverse_engineering/player_response.h"
#include "youtube_unspool/reverse_engineering/youtube_http_client.h"
#include "youtube_unspool/videos/streams/stream_info.h"
#include "youtube_unspool/videos/streams/stream_info_parser.h"

#include <QSet>

using namespace tunora;
using namespace tunora::unspool;

namespace {

// An entry as given, with a length when it states none.
class WithLength final : public StreamInfoProvider {
  public:
    explicit WithLength(std::shared_ptr<const StreamInfoProvider> entry) : e_(std::move(entry)) {}
    StreamSource source() const override { return e_->source(); }
    std::int64_t tag() const override { return e_->tag(); }
    QString url() const override { return e_->url(); }
    std::optional<std::int64_t> contentLength() const override {
        return e_->contentLength().value_or(4096);
    }
    QString container() const override { return e_->container(); }
    std::optional<std::int64_t> bitrate() const override { return e_->bitrate(); }
    std::optional<QString> audioCodec() const override { return e_->audioCodec(); }
    std::optional<QString> videoCodec() const override { return e_->videoCodec(); }
    bool isAudioOnly() const override { return e_->isAudioOnly(); }
    std::optional<std::int64_t> framerate() const override { return e_->framerate(); }
    std::optional<QString> qualityLabel() const override { return e_->qualityLabel(); }
    std::optional<std::int64_t> videoWidth() const override { return e_->videoWidth(); }
    std::optional<std::int64_t> videoHeight() const override { return e_->videoHeight(); }
    MediaType codec() const override { return e_->codec(); }
    std::optional<std::vector<Fragment>> fragments() const override { return e_->fragments(); }
    std::optional<AudioTrack> audioTrack() const override { return e_->audioTrack(); }
    bool isVideoOnly() const override { return e_->isVideoOnly(); }
    std::optional<std::int64_t> audioItag() const override { return e_->audioItag(); }

  private:
    std::shared_ptr<const StreamInfoProvider> e_;
};

YoutubeHttpClient& client() {
    // Never used for a request (see above); its origin is a closed local port.
    static YoutubeHttpClient instance([] {
        UnspoolConfig config;
        config.videoOrigin = QUrl(QStringLiteral("http://127.0.0.1:9"));
        config.rateLimitDomain = QStringLiteral("rate-limit.invalid");
        return config;
    }());
    return instance;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::ensureApplication();
    std::optional<PlayerResponse> response;
    if (!fuzz::onlyThrows<JsonError, ProgramError>("PlayerResponse::parse", [&] {
            response.emplace(PlayerResponse::parse(fuzz::text(data, size)));
        })) {
        return 0;
    }
    fuzz::onlyThrows<FormatError, ProgramError>("PlayerResponse status", [&] {
        (void)response->playabilityStatus();
        (void)response->isVideoPlayable();
        (void)response->videoPlayabilityError();
        (void)response->previewVideoId();
    });
    fuzz::onlyThrows<FormatError, ProgramError>("PlayerResponse manifests", [&] {
        (void)response->hlsManifestUrl();
        (void)response->dashManifestUrl();
    });
    StreamInfoProviderList entries;
    fuzz::onlyThrows<FormatError, ProgramError>("PlayerResponse::streams", [&] {
        for (const auto& entry : response->streams()) {
            entries.push_back(std::make_shared<WithLength>(entry));
        }
    });
    for (const auto& entry : entries) {
        fuzz::onlyThrows<FormatError, ProgramError>("a player format's fields",
                                                    [&] { fuzz::readEveryField(*entry); });
    }
    fuzz::onlyThrows<>("parseStreamInfo", [&] {
        QSet<std::int64_t> tags;
        for (const auto& entry : entries) {
            try {
                tags.insert(entry->tag());
            } catch (const Error&) {
            }
        }
        const StreamList streams =
            fuzz::run(parseStreamInfo(entries, VideoId(QStringLiteral("dQw4w9WgXcQ")), client()));
        FUZZ_CHECK(streams.size() <= entries.size());
        for (const auto& stream : streams) {
            FUZZ_CHECK(tags.contains(stream->tag()));
            FUZZ_CHECK(stream->size().totalBytes() >= 1);
            (void)writeJson(stream->toJson());
            (void)stream->toString();
        }
    });
    return 0;
}
