// HLS master playlists.
//
// Properties: neither HlsManifest::parse nor streams() throws, nor does
// reading any field of an entry; there are never more entries than
// renditions and variants; each entry is an HLS entry whose URL is one of
// the playlist's addresses; and streams() gives the same entries each call.
#include "fuzz_kit.h"
#include "stream_entries.h"

#include "youtube_unspool/reverse_engineering/hls_manifest.h"

#include <QSet>

using namespace tunora;
using namespace tunora::unspool;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::ensureApplication();
    fuzz::onlyThrows<>("HlsManifest", [&] {
        const HlsManifest manifest = HlsManifest::parse(fuzz::text(data, size));
        QSet<QString> addresses;
        for (const auto& entry : manifest.entries()) {
            addresses.insert(entry.url);
        }
        const StreamInfoProviderList streams = manifest.streams();
        FUZZ_CHECK(streams.size() <= manifest.entries().size());
        for (const auto& entry : streams) {
            fuzz::readEveryField(*entry);
            FUZZ_CHECK(entry->source() == StreamSource::hls);
            FUZZ_CHECK(addresses.contains(entry->url()));
        }
        const StreamInfoProviderList again = manifest.streams();
        FUZZ_CHECK(again.size() == streams.size());
        for (std::size_t i = 0; i < again.size(); ++i) {
            FUZZ_CHECK(again[i]->url() == streams[i]->url() &&
                       again[i]->tag() == streams[i]->tag());
        }
    });
    return 0;
}
