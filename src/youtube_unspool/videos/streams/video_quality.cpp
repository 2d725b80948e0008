/*
 * Converts between the quality scale and its names, labels and picture sizes by means of two
 * constant tables. Going from a quality to text or size is a lookup by ordinal through row();
 * going from a label to a quality is a search through kLabelRules, where the first match wins.
 */
#include "youtube_unspool/videos/streams/video_quality.h"

#include <array>

namespace tunora::unspool {

namespace {

struct QualityRow {
    const char* name;
    const char* label;
    int width;
    int height;
};

// Indexed by the enumeration's ordinal.
constexpr std::array<QualityRow, 12> kQualities{{
    {"unknown", "Unknown", -1, -1},
    {"low144", "144p", 256, 144},
    {"low240", "240p", 426, 240},
    {"medium360", "360p", 640, 360},
    {"medium480", "480p", 854, 480},
    {"high720", "720p", 1280, 720},
    {"high1080", "1080p", 1920, 1080},
    {"high1440", "1440p", 2560, 1440},
    {"high2160", "2160p", 3840, 2160},
    {"high2880", "2880p", 5120, 2880},
    {"high3072", "3072p", 4096, 3072},
    {"high4320", "4320p", 7680, 4320},
}};

// A new enumerator needs a row at the same position in kQualities, or later values get the wrong
// data; at() throws std::out_of_range for a value beyond the table.
const QualityRow& row(VideoQuality quality) { return kQualities.at(std::size_t(quality)); }

// A label matches when it starts with `prefix` or equals `exact`. The second form is for size
// labels: "426x240" does not begin with "240".
struct LabelRule {
    const char* prefix;
    const char* exact;  // nullptr: none
    VideoQuality quality;
};

// Tried in order; "144" comes after "1440" so that "1440p" is not low144.
constexpr std::array<LabelRule, 11> kLabelRules{{
    {"240", "426x240", VideoQuality::low240},
    {"360", "640x360", VideoQuality::medium360},
    {"480", "854x480", VideoQuality::medium480},
    {"720", "1280x720", VideoQuality::high720},
    {"1080", "1920x1080", VideoQuality::high1080},
    {"1440", nullptr, VideoQuality::high1440},
    {"2160", nullptr, VideoQuality::high2160},
    {"2880", nullptr, VideoQuality::high2880},
    {"3072", nullptr, VideoQuality::high3072},
    {"4320", nullptr, VideoQuality::high4320},
    {"144", "256x144", VideoQuality::low144},
}};

}  // namespace

QString videoQualityName(VideoQuality quality) { return QLatin1String(row(quality).name); }

QString toString(VideoQuality quality) {
    return QStringLiteral("VideoQuality.") + videoQualityName(quality);
}

VideoQuality VideoQualityUtil::fromLabel(const std::optional<QString>& label) {
    if (!label) {
        return VideoQuality::unknown;
    }
    // Lowering matters for the exact forms, so that "426X240" matches as well; the prefixes are
    // digits only.
    const QString lower = label->toLower();
    for (const LabelRule& rule : kLabelRules) {
        if (lower.startsWith(QLatin1String(rule.prefix)) ||
            (rule.exact && lower == QLatin1String(rule.exact))) {
            return rule.quality;
        }
    }
    return VideoQuality::unknown;
}

QString VideoQualityUtil::toLabel(VideoQuality quality) {
    return QLatin1String(row(quality).label);
}

VideoResolution VideoQualityUtil::toVideoResolution(VideoQuality quality) {
    return VideoResolution(row(quality).width, row(quality).height);
}

QString toString(StreamSource source) {
    // In the order of the StreamSource enumerators, whose ordinal is the index.
    static const char* const names[] = {"muxed", "adaptive", "dash", "hls"};
    return QStringLiteral("StreamSource.") + QLatin1String(names[int(source)]);
}

}  // namespace tunora::unspool
