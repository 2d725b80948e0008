// DASH manifests.
//
// Properties: only FormatError leaves DashManifest::parse (text that is not
// XML); streams() never throws for the document's content, and reading any
// field of its entries never throws; every entry is a DASH entry with a
// URL, a quality label of "DASH", no bitrate and no length.
#include "fuzz_kit.h"
#include "stream_entries.h"

#include "youtube_unspool/exceptions/errors.h"
#include "youtube_unspool/reverse_engineering/dash_manifest.h"

using namespace tunora;
using namespace tunora::unspool;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::ensureApplication();
    std::optional<DashManifest> manifest;
    if (!fuzz::onlyThrows<FormatError>("DashManifest::parse", [&] {
            manifest.emplace(DashManifest::parse(fuzz::text(data, size)));
        })) {
        return 0;
    }
    fuzz::onlyThrows<>("DashManifest::streams", [&] {
        for (const auto& entry : manifest->streams()) {
            fuzz::readEveryField(*entry);
            FUZZ_CHECK(entry->source() == StreamSource::dash);
            FUZZ_CHECK(!entry->url().isEmpty());
            FUZZ_CHECK(entry->qualityLabel() == QStringLiteral("DASH"));
            FUZZ_CHECK(!entry->bitrate() && !entry->contentLength());
        }
        FUZZ_CHECK(&manifest->streams() == &manifest->streams());
    });
    return 0;
}
