/*
 * Turns a DASH manifest into a list of stream entries. parse() checks that the text is well-formed
 * XML and keeps the document; the first call of streams() walks it from periods through adaptation
 * sets to representations and keeps the list. Segment information travels down that walk as an
 * MsInfo that each level copies and may change. A FormatError at one element is logged and skips
 * that element with all below it, so the other streams survive. Adaptation sets and
 * representations with a ContentProtection child are left out.
 */
#include "youtube_unspool/reverse_engineering/dash_manifest.h"

#include "platform/core/log.h"
#include "youtube_unspool/exceptions/errors.h"
#include "youtube_unspool/extensions/log_text.h"
#include "youtube_unspool/extensions/media_type_text.h"
#include "youtube_unspool/extensions/string_utility.h"

#include <QHash>
#include <QRegularExpression>

#include <pugixml.hpp>

#include <cstring>
#include <initializer_list>

namespace tunora::unspool {

namespace {

const Logger& logger() {
    static const Logger log("YoutubeUnspool.DASHManifest");
    return log;
}

const QString kNotImplemented = QStringLiteral(
    "This kind of DASH Stream is not yet implemented. Please open a new issue on "
    "this project GitHub.");

// Anchored at the start and case-sensitive; a text such as "sq/1" or "//host/x" counts as
// relative.
bool isAbsoluteUrl(const QString& text) {
    static const QRegularExpression absoluteExp(QStringLiteral("^https?://"));
    return absoluteExp.match(text).hasMatch();
}

QString text(const char* utf8) { return QString::fromUtf8(utf8); }

// A required integer attribute; FormatError when it is not one.
std::int64_t integerAttribute(const QString& value, const char* what) {
    auto n = parseInteger(value);
    if (!n) {
        throw FormatError(
            QStringLiteral("Invalid integer in %1: %2").arg(QLatin1String(what), value));
    }
    return *n;
}

// The elements named `name` inside `scope`, at any depth, in document order.
// Walks without recursion, so a deeply nested document cannot exhaust the stack.
std::vector<pugi::xml_node> descendants(pugi::xml_node scope, const char* name) {
    // A preorder walk: visit a node, go to its first child, else to the next sibling of the
    // nearest ancestor-or-self that has one. A match's own children are searched too, so nested
    // matches are found. An empty scope gives an empty list.
    std::vector<pugi::xml_node> found;
    pugi::xml_node node = scope.first_child();
    while (node) {
        if (node.type() == pugi::node_element && std::strcmp(node.name(), name) == 0) {
            found.push_back(node);
        }
        if (pugi::xml_node child = node.first_child()) {
            node = child;
            continue;
        }
        // Climbs out of finished subtrees. Stopping at scope matters, since its own next sibling
        // lies outside the search.
        while (node != scope && !node.next_sibling()) {
            node = node.parent();
        }
        if (node == scope) {
            break;
        }
        node = node.next_sibling();
    }
    return found;
}

bool isDrmProtected(pugi::xml_node element) { return bool(element.child("ContentProtection")); }

// Segment information handed down from period to adaptation set to
// representation; each level starts from a copy of its parent's.
struct MsInfo {
    // In each field nullopt means that no address, timeline or list is in force at this level; the
    // timeline and the addresses yield fragments only together.
    std::optional<QString> initializationUrl;
    // The "r" (repeat count) of each S element of the timeline.
    std::optional<std::vector<std::int64_t>> segmentTimeline;
    std::optional<QStringList> segmentUrls;
};

std::optional<std::vector<std::int64_t>> extractSegmentTimeline(pugi::xml_node segmentList) {
    const pugi::xml_node timeline = segmentList.child("SegmentTimeline");
    // No timeline is not the same as an empty one: nullopt keeps the parent's timeline, while a
    // SegmentTimeline without S elements gives an empty list that replaces it.
    if (!timeline) {
        return std::nullopt;
    }
    std::vector<std::int64_t> repeats;
    for (const pugi::xml_node& s : descendants(timeline, "S")) {
        // The duration is not used, but a timeline with a malformed one is not trusted.
        integerAttribute(text(s.attribute("d").as_string("0")), "S@d");
        // A missing "r" reads as 0, which stands for one segment, as timelineFragments() counts
        // the first play as well.
        repeats.push_back(integerAttribute(text(s.attribute("r").as_string("0")), "S@r"));
    }
    return repeats;
}

// SegmentTemplate is not supported: only a SegmentList changes anything.
MsInfo extractMultiSegmentInfo(pugi::xml_node element, MsInfo info) {
    const pugi::xml_node segmentList = element.child("SegmentList");
    if (!segmentList) {
        return info;
    }
    if (auto timeline = extractSegmentTimeline(segmentList)) {
        info.segmentTimeline = std::move(timeline);
    }
    // Unlike the other two, the initialization address is not inherited past
    // a segment list that names none.
    const pugi::xml_attribute source = segmentList.child("Initialization").attribute("sourceURL");
    // A missing Initialization gives a null node and that a null attribute, so this one test
    // covers both cases.
    info.initializationUrl = source ? std::optional(text(source.value())) : std::nullopt;

    const std::vector<pugi::xml_node> segmentUrls = descendants(segmentList, "SegmentURL");
    // A segment list without SegmentURL elements keeps the addresses inherited from the parent,
    // although its timeline may already have replaced the inherited one.
    if (segmentUrls.empty()) {
        return info;
    }
    QStringList media;
    for (const pugi::xml_node& segmentUrl : segmentUrls) {
        const pugi::xml_attribute attribute = segmentUrl.attribute("media");
        if (!attribute) {
            throw FormatError(QStringLiteral("SegmentURL without media"));
        }
        media << text(attribute.value());
    }
    info.segmentUrls = std::move(media);
    return info;
}

// The first level's BaseURL child whose trimmed text is an absolute http(s)
// address; later levels are looked at only when a level has none.
std::optional<QString> baseUrl(std::initializer_list<pugi::xml_node> levels) {
    for (const pugi::xml_node& level : levels) {
        // A level without a BaseURL, or an empty level, yields an empty text and fails the test
        // below. Where a level has several BaseURL children, the first alone is looked at.
        const QString url = text(level.child("BaseURL").text().get()).trimmed();
        if (isAbsoluteUrl(url)) {
            return url;
        }
    }
    return std::nullopt;
}

// One segment per repeat of each S element, taken in order from the segment
// addresses, which must all be relative.
std::vector<Fragment> timelineFragments(const MsInfo& info) {
    // Both the timeline and the addresses must be set, as they are read here unchecked. Repeats of
    // 2 and 0 with four addresses take 0, 1 and 2 for the first S element and 3 for the second.
    // Addresses left over at the end are ignored.
    std::vector<Fragment> fragments;
    qsizetype next = 0;
    for (const std::int64_t repeat : *info.segmentTimeline) {
        for (std::int64_t i = 0; i <= repeat; ++i) {
            // Besides guarding the index, this bounds the loop: a huge repeat count ends as soon
            // as the addresses run out.
            if (next >= info.segmentUrls->size()) {
                throw FormatError(QStringLiteral("The segment timeline outruns its segment list"));
            }
            const QString& path = info.segmentUrls->at(next++);
            if (isAbsoluteUrl(path)) {
                throw FormatError(kNotImplemented);
            }
            fragments.emplace_back(path);
        }
    }
    return fragments;
}

// Attribute local names (the prefix dropped) to values.
using Attributes = QHash<QString, QString>;

// insert() replaces a value already there, so the element added last wins. "xlink:href" is stored
// as "href".
void addAttributes(Attributes& attributes, pugi::xml_node element) {
    for (const pugi::xml_attribute& attribute : element.attributes()) {
        const char* name = attribute.name();
        if (const char* colon = std::strrchr(name, ':')) {
            name = colon + 1;
        }
        attributes.insert(text(name), text(attribute.value()));
    }
}

// A malformed value counts as absent here: a frameRate of "30000/1001" gives nullopt and the entry
// is kept, whereas integerAttribute() would throw.
std::optional<std::int64_t> optionalInteger(const Attributes& attributes, const char* name) {
    const auto it = attributes.constFind(QLatin1String(name));
    return it == attributes.cend() ? std::nullopt : parseInteger(*it);
}

// One representation as a stream, fixed once built. Everything about the format comes from the
// media type: "audio/mp4" gives the container "mp4" and the audio codec "mp4", and no video codec.
// readRepresentation() lets in audio and video alone, so whatever is not audio is video.
class DashSourceEntry final : public StreamInfoProvider {
  public:
    DashSourceEntry(std::int64_t tag, QString url, MediaType codec,
                    std::optional<std::int64_t> videoWidth, std::optional<std::int64_t> videoHeight,
                    std::optional<std::int64_t> framerate, std::vector<Fragment> fragments)
        : tag_(tag),
          url_(std::move(url)),
          codec_(std::move(codec)),
          videoWidth_(videoWidth),
          videoHeight_(videoHeight),
          framerate_(framerate),
          fragments_(std::move(fragments)) {}

    StreamSource source() const override { return StreamSource::dash; }
    std::int64_t tag() const override { return tag_; }
    QString url() const override { return url_; }
    std::optional<std::int64_t> contentLength() const override { return std::nullopt; }
    QString container() const override { return codec_.subtype; }
    std::optional<std::int64_t> bitrate() const override { return std::nullopt; }
    std::optional<QString> audioCodec() const override {
        return isAudioOnly() ? std::optional(codec_.subtype) : std::nullopt;
    }
    std::optional<QString> videoCodec() const override {
        return isAudioOnly() ? std::nullopt : std::optional(codec_.subtype);
    }
    bool isAudioOnly() const override { return codec_.type == QLatin1String("audio"); }
    std::optional<std::int64_t> framerate() const override { return framerate_; }
    std::optional<QString> qualityLabel() const override { return QStringLiteral("DASH"); }
    std::optional<std::int64_t> videoWidth() const override { return videoWidth_; }
    std::optional<std::int64_t> videoHeight() const override { return videoHeight_; }
    MediaType codec() const override { return codec_; }
    // The optional is always set: a stream without segments returns an empty list, not nullopt.
    std::optional<std::vector<Fragment>> fragments() const override { return fragments_; }

  private:
    std::int64_t tag_;
    QString url_;
    MediaType codec_;
    std::optional<std::int64_t> videoWidth_;
    std::optional<std::int64_t> videoHeight_;
    std::optional<std::int64_t> framerate_;
    std::vector<Fragment> fragments_;
};

// The entry of one representation; nullptr for one of neither audio nor
// video. Throws FormatError for one that cannot be read.
std::shared_ptr<const StreamInfoProvider> readRepresentation(pugi::xml_node representation,
                                                             pugi::xml_node adaptationSet,
                                                             pugi::xml_node period,
                                                             pugi::xml_node mpd,
                                                             const MsInfo& setInfo) {
    Attributes attributes;
    // The set goes first and the representation second, so a representation inherits the set's
    // attributes, such as mimeType, and overrides those it names itself.
    addAttributes(attributes, adaptationSet);
    addAttributes(attributes, representation);

    const auto mimeType = attributes.constFind(QStringLiteral("mimeType"));
    if (mimeType == attributes.cend()) {
        throw FormatError(QStringLiteral("Representation without mimeType"));
    }
    MediaType codec = parseMediaType(*mimeType);
    // Another type, such as a subtitle track, is no error, so it returns nullptr and is dropped
    // without a warning.
    if (codec.type != QLatin1String("video") && codec.type != QLatin1String("audio")) {
        return nullptr;
    }

    // Nearest level first, so a representation's own address wins over those of the set, the
    // period and the document.
    std::optional<QString> url = baseUrl({representation, adaptationSet, period, mpd});
    if (!url) {
        throw FormatError(kNotImplemented);
    }

    const MsInfo info = extractMultiSegmentInfo(representation, setInfo);
    std::vector<Fragment> fragments;
    // With either part missing the fragment list stays empty and the entry is still made from its
    // url.
    if (info.segmentUrls && info.segmentTimeline) {
        std::vector<Fragment> segments = timelineFragments(info);
        // The initialization segment has to come before the media segments, since a player needs
        // it to read them.
        if (info.initializationUrl) {
            fragments.emplace_back(*info.initializationUrl);
        }
        std::move(segments.begin(), segments.end(), std::back_inserter(fragments));
    }

    const auto id = attributes.constFind(QStringLiteral("id"));
    if (id == attributes.cend()) {
        throw FormatError(QStringLiteral("Representation without id"));
    }
    // The id becomes the numeric tag: "140" is accepted, while "video-1" throws a FormatError and
    // the representation is skipped.
    return std::make_shared<DashSourceEntry>(
        integerAttribute(*id, "Representation@id"), std::move(*url), std::move(codec),
        optionalInteger(attributes, "width"), optionalInteger(attributes, "height"),
        optionalInteger(attributes, "frameRate"), std::move(fragments));
}

QString describeElement(pugi::xml_node element) {
    const pugi::xml_attribute id = element.attribute("id");
    return text(element.name()) + (id ? QStringLiteral(" ") + text(id.value()) : QString());
}

// `read` of one element, or nullopt (logged) when the element cannot be read.
template <typename Read>
auto readOrSkip(pugi::xml_node element, Read read) -> std::optional<decltype(read())> {
    // FormatError alone is caught. Any other exception leaves parseMDP(), and Lazy then keeps no
    // list.
    try {
        return read();
    } catch (const FormatError& e) {
        // The message may quote text from the manifest, such as an address, so queries are cut out
        // before logging.
        logger().warning(withoutQueries(QStringLiteral("Skipping DASH ") +
                                        describeElement(element) + QStringLiteral(": ") +
                                        e.message()));
        return std::nullopt;
    }
}

}  // namespace

DashManifest DashManifest::parse(const QString& text) {
    auto document = std::make_shared<pugi::xml_document>();
    const QByteArray utf8 = text.toUtf8();
    // load_buffer() makes its own copy of the text, so utf8 may go away when this method returns.
    const pugi::xml_parse_result result = document->load_buffer(
        utf8.constData(), size_t(utf8.size()), pugi::parse_default, pugi::encoding_utf8);
    if (!result) {
        throw FormatError(QStringLiteral("Invalid DASH manifest: %1 at offset %2")
                              .arg(QString::fromUtf8(result.description()))
                              .arg(result.offset));
    }
    return DashManifest(std::move(document));
}

const StreamInfoProviderList& DashManifest::streams() const {
    // The list lives in streams_, so the returned reference is valid no longer than this manifest.
    return streams_.get([this] { return parseMDP(*document_); });
}

StreamInfoProviderList DashManifest::parseMDP(const pugi::xml_document& document) {
    StreamInfoProviderList entries;
    for (const pugi::xml_node& period : descendants(document, "Period")) {
        // Each period starts from an empty MsInfo, so nothing carries over from the period before.
        const auto periodInfo =
            readOrSkip(period, [&] { return extractMultiSegmentInfo(period, MsInfo{}); });
        if (!periodInfo) {
            continue;
        }
        for (const pugi::xml_node& adaptationSet : descendants(period, "AdaptationSet")) {
            // Tested before any segment information is read, so a protected set is passed over
            // silently with all its representations.
            if (isDrmProtected(adaptationSet)) {
                continue;
            }
            const auto setInfo = readOrSkip(
                adaptationSet, [&] { return extractMultiSegmentInfo(adaptationSet, *periodInfo); });
            if (!setInfo) {
                continue;
            }
            for (const pugi::xml_node& representation :
                 descendants(adaptationSet, "Representation")) {
                if (isDrmProtected(representation)) {
                    continue;
                }
                if (auto entry = readOrSkip(representation,
                                            [&] {
                                                return readRepresentation(
                                                    representation, adaptationSet, period,
                                                    document.document_element(), *setInfo);
                                            });
                    entry && *entry) {
                    entries.push_back(std::move(*entry));
                }
            }
        }
    }
    return entries;
}

}  // namespace tunora::unspool
