#pragma once

#include "youtube_unspool/extensions/lazy.h"
#include "youtube_unspool/videos/streams/stream_info_parser.h"

#include <QString>

#include <memory>

namespace pugi {
class xml_document;
}

namespace tunora::unspool {

// One DASH manifest (MPD) and its source entries: one per representation that
// has an absolute base URL of its own hierarchy (representation, adaptation
// set, period or MPD) and, when segmented, a segment list with relative
// addresses over a segment timeline.
//
// Elements are matched by their qualified name, so a document that writes its
// elements with a namespace prefix yields no entries.
//
// An entry states its tag, URL, media type (from "mimeType", without the
// "codecs" attribute), picture size, whole frame rate and fragments; it has no
// bitrate, no length and no audio track, and its quality label is "DASH".
class DashManifest {
  public:
    // Throws FormatError for text that is not well-formed XML.
    static DashManifest parse(const QString& text);

    // The entries of the document; read on first use and kept.
    const StreamInfoProviderList& streams() const;

    // Adaptation sets and representations with content protection and
    // representations of neither audio nor video are left out. A
    // representation that cannot be read (no absolute base URL, an absolute
    // segment address, a missing or malformed "mimeType", "id" or "media", a
    // timeline longer than its segment list) is left out and logged, and its
    // siblings still count; so is a period or adaptation set whose own
    // segment list cannot be read. Never throws for the document's content.
    static StreamInfoProviderList parseMDP(const pugi::xml_document& document);

  private:
    explicit DashManifest(std::shared_ptr<const pugi::xml_document> document)
        : document_(std::move(document)) {}

    std::shared_ptr<const pugi::xml_document> document_;
    Lazy<StreamInfoProviderList> streams_;
};

}  // namespace tunora::unspool
