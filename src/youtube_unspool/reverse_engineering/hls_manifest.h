#pragma once

#include "youtube_unspool/videos/streams/stream_info_parser.h"

#include <QHash>
#include <QString>

#include <vector>

namespace tunora::unspool {

// An HLS master playlist: its audio renditions ("#EXT-X-MEDIA:") and variant
// streams ("#EXT-X-STREAM-INF:") with their attributes and addresses.
class HlsManifest {
  public:
    struct Entry {
        // Attribute name to value as written, quotes kept.
        QHash<QString, QString> params;
        QString url;
    };

    explicit HlsManifest(std::vector<Entry> entries) : entries_(std::move(entries)) {}

    // Reads the playlist line by line from the line after its
    // "#EXT-X-INDEPENDENT-SEGMENTS" (from its first line when it has none).
    // Any other line, and a rendition without "URI" or a variant without an
    // address line, is logged as a warning and passed over. Never throws.
    static HlsManifest parse(const QString& text);

    const std::vector<Entry>& entries() const noexcept { return entries_; }

    // One source entry per audio rendition and variant, in playlist order;
    // renditions of another type (subtitles, captions) are left out. The
    // service's variant addresses carry the format number after "itag" and
    // the byte lengths ("clen=") of the audio and video parts after "sgoap"
    // and "sgovp"; without a BANDWIDTH, the bitrate comes from the audio
    // part's length and duration ("dur="). An entry whose address lacks a
    // numeric "itag", or a part without its length (or needed duration), a
    // RESOLUTION without "x", or a variant of both parts without CODECS,
    // cannot be described: it is left out and logged. Made anew on each call.
    StreamInfoProviderList streams() const;

  private:
    std::vector<Entry> entries_;
};

}  // namespace tunora::unspool
