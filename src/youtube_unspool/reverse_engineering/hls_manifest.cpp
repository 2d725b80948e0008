#include "youtube_unspool/reverse_engineering/hls_manifest.h"

#include "platform/core/log.h"
#include "youtube_unspool/exceptions/errors.h"
#include "youtube_unspool/extensions/log_text.h"
#include "youtube_unspool/extensions/string_utility.h"

#include <QRegularExpression>
#include <QUrl>

#include <cmath>
#include <limits>

namespace tunora::unspool {

namespace {

const Logger& logger() {
    static const Logger log("YoutubeUnspool.HLSManifest");
    return log;
}

// name=value pairs after the tag's ":", a quoted value taken whole (commas
// included) with its quotes:
//
//   #EXT-X-STREAM-INF:BANDWIDTH=197400,CODECS="mp4a.40.5,avc1.42c00b",RESOLUTION=256x144
QHash<QString, QString> attributes(const QString& line) {
    static const QRegularExpression attributeExp(QStringLiteral(R"re(([^,]+)=("[^"]*"|[^,]*))re"));
    QHash<QString, QString> params;
    for (auto it = attributeExp.globalMatch(line, line.indexOf(QLatin1Char(':')) + 1);
         it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        params.insert(match.captured(1), match.captured(2));
    }
    return params;
}

std::optional<QString> param(const HlsManifest::Entry& entry, const char* name) {
    const auto it = entry.params.constFind(QLatin1String(name));
    return it == entry.params.cend() ? std::nullopt : std::optional(*it);
}

std::optional<std::int64_t> integerParam(const HlsManifest::Entry& entry, const char* name) {
    auto value = param(entry, name);
    return value ? parseInteger(*value) : std::nullopt;
}

std::int64_t requiredInteger(const QString& text, const char* what) {
    auto n = parseInteger(text);
    if (!n) {
        throw FormatError(QStringLiteral("Invalid %1: %2").arg(QLatin1String(what), text));
    }
    return *n;
}

// The path segment after the first segment `marker`; nullopt without one.
std::optional<QString> segmentAfter(const QStringList& segments, const char* marker) {
    const qsizetype at = segments.indexOf(QLatin1String(marker));
    if (at < 0) {
        return std::nullopt;
    }
    if (at + 1 == segments.size()) {
        throw FormatError(
            QStringLiteral("The address ends with its \"%1\" segment").arg(QLatin1String(marker)));
    }
    return segments[at + 1];
}

// The part parameters after "sgoap" or "sgovp", e.g. "clen=1000;dur=10.0;itag=140".
std::optional<QString> partParameters(const QStringList& segments, const char* marker) {
    auto segment = segmentAfter(segments, marker);
    return segment ? std::optional(QUrl::fromPercentEncoding(segment->toUtf8())) : std::nullopt;
}

QString firstMatch(const QRegularExpression& exp, const QString& text, const char* what) {
    const QRegularExpressionMatch match = exp.match(text);
    if (!match.hasMatch()) {
        throw FormatError(QStringLiteral("No %1 in %2").arg(QLatin1String(what), text));
    }
    return match.captured(1);
}

std::int64_t partLength(const QString& parameters) {
    static const QRegularExpression lengthExp(QStringLiteral(R"(clen=(\d+))"));
    return requiredInteger(firstMatch(lengthExp, parameters, "clen"), "clen");
}

// Bits per second of a part of `length` bytes lasting the "dur" seconds of its parameters.
std::int64_t partBitrate(std::int64_t length, const QString& parameters) {
    static const QRegularExpression durationExp(QStringLiteral(R"(dur=(\d+\.\d+))"));
    const double duration = firstMatch(durationExp, parameters, "dur").toDouble();
    // Halves away from zero; a zero duration or an absurd rate describes nothing.
    const double bytesPerSecond = duration > 0 ? std::round(double(length) / duration) : -1;
    if (!(bytesPerSecond >= 0 &&
          bytesPerSecond < double(std::numeric_limits<std::int64_t>::max() / 8))) {
        throw FormatError(QStringLiteral("Unusable duration in ") + parameters);
    }
    return std::int64_t(bytesPerSecond) * 8;
}

struct HlsStreamValues {
    std::int64_t tag = 0;
    QString url;
    std::optional<QString> audioCodec;
    std::optional<QString> videoCodec;
    std::optional<QString> qualityLabel;
    std::optional<std::int64_t> videoWidth;
    std::optional<std::int64_t> videoHeight;
    std::optional<std::int64_t> framerate;
    std::int64_t contentLength = 0;
    std::int64_t bitrate = 0;
    bool isAudioOnly = false;
    bool isVideoOnly = false;
    std::optional<std::int64_t> audioItag;
    MediaType codec;
};

class HlsSourceEntry final : public StreamInfoProvider {
  public:
    explicit HlsSourceEntry(HlsStreamValues values) : v_(std::move(values)) {}

    StreamSource source() const override { return StreamSource::hls; }
    std::int64_t tag() const override { return v_.tag; }
    QString url() const override { return v_.url; }
    std::optional<std::int64_t> contentLength() const override { return v_.contentLength; }
    QString container() const override { return QStringLiteral("m3u8"); }
    std::optional<std::int64_t> bitrate() const override { return v_.bitrate; }
    std::optional<QString> audioCodec() const override { return v_.audioCodec; }
    std::optional<QString> videoCodec() const override { return v_.videoCodec; }
    bool isAudioOnly() const override { return v_.isAudioOnly; }
    std::optional<std::int64_t> framerate() const override { return v_.framerate; }
    std::optional<QString> qualityLabel() const override { return v_.qualityLabel; }
    std::optional<std::int64_t> videoWidth() const override { return v_.videoWidth; }
    std::optional<std::int64_t> videoHeight() const override { return v_.videoHeight; }
    MediaType codec() const override { return v_.codec; }
    bool isVideoOnly() const override { return v_.isVideoOnly; }
    std::optional<std::int64_t> audioItag() const override { return v_.audioItag; }

  private:
    HlsStreamValues v_;
};

// Throws FormatError for an entry that cannot be described.
std::shared_ptr<const StreamInfoProvider> sourceEntry(const HlsManifest::Entry& entry) {
    HlsStreamValues v;
    v.url = entry.url;
    const QStringList segments = entry.url.split(QLatin1Char('/'));
    v.tag = requiredInteger(segmentAfter(segments, "itag").value_or(QString()), "itag");

    std::optional<std::int64_t> bandwidth = integerParam(entry, "BANDWIDTH");
    if (auto codecs = param(entry, "CODECS")) {
        const QStringList list = QString(*codecs).remove(QLatin1Char('"')).split(QLatin1Char(','));
        v.audioCodec = list.first();
        v.videoCodec = list.last();
    }
    if (auto resolution = param(entry, "RESOLUTION")) {
        const QStringList size = resolution->split(QLatin1Char('x'));
        if (size.size() < 2) {
            throw FormatError(QStringLiteral("Invalid RESOLUTION: ") + *resolution);
        }
        v.videoWidth = parseInteger(size[0]);
        v.videoHeight = parseInteger(size[1]);
        if (v.videoWidth && v.videoHeight) {
            v.qualityLabel =
                QString::number(*v.videoWidth) + QLatin1Char('x') + QString::number(*v.videoHeight);
        }
    }
    v.framerate = integerParam(entry, "FRAME-RATE");
    if (auto audio = param(entry, "AUDIO")) {
        v.audioItag = parseInteger(audio->mid(1, audio->size() - 2));
    }

    std::optional<std::int64_t> audioLength;
    if (auto parameters = partParameters(segments, "sgoap")) {
        audioLength = partLength(*parameters);
        if (!bandwidth) {
            bandwidth = partBitrate(*audioLength, *parameters);
        }
    }
    std::optional<std::int64_t> videoLength;
    if (auto parameters = partParameters(segments, "sgovp")) {
        videoLength = partLength(*parameters);
    }
    if (audioLength.value_or(0) >
        std::numeric_limits<std::int64_t>::max() - videoLength.value_or(0)) {
        throw FormatError(QStringLiteral("The part lengths overflow"));
    }
    // A variant of both parts is described as a muxed stream, which must name
    // both codecs.
    if (audioLength && videoLength && !v.audioCodec) {
        throw FormatError(QStringLiteral("A variant of audio and video without CODECS"));
    }
    v.contentLength = audioLength.value_or(0) + videoLength.value_or(0);
    v.bitrate = bandwidth.value_or(0);
    v.isAudioOnly = !videoLength;
    v.isVideoOnly = !audioLength;

    QStringList codecs;
    for (const auto& codec : {v.audioCodec, v.videoCodec}) {
        if (codec) {
            codecs << *codec;
        }
    }
    v.codec = MediaType{QStringLiteral("application"),
                        QStringLiteral("vnd.apple.mpegurl"),
                        {{QStringLiteral("codecs"), codecs.join(QLatin1Char(','))}}};
    return std::make_shared<HlsSourceEntry>(std::move(v));
}

}  // namespace

HlsManifest HlsManifest::parse(const QString& text) {
    // Split at line feeds only: a carriage return stays part of its line.
    const QStringList lines = text.trimmed().split(QLatin1Char('\n'));
    qsizetype start = 0;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        if (lines[i].startsWith(QLatin1String("#EXT-X-INDEPENDENT-SEGMENTS"))) {
            start = i + 1;
            break;
        }
    }

    std::vector<Entry> entries;
    for (qsizetype i = start; i < lines.size(); ++i) {
        const QString& line = lines[i];
        if (line.startsWith(QLatin1String("#EXT-X-MEDIA:"))) {
            QHash<QString, QString> params = attributes(line);
            const auto uri = params.constFind(QStringLiteral("URI"));
            if (uri == params.cend()) {
                logger().warning(
                    withoutQueries(QStringLiteral("HLS rendition without URI: ") + line));
                continue;
            }
            QString url = uri->mid(1, uri->size() - 2);  // unquoted
            entries.push_back({std::move(params), std::move(url)});
        } else if (line.startsWith(QLatin1String("#EXT-X-STREAM-INF:"))) {
            if (i + 1 == lines.size()) {
                logger().warning(
                    withoutQueries(QStringLiteral("HLS variant without address: ") + line));
                break;
            }
            entries.push_back({attributes(line), lines[++i]});
        } else {
            logger().warning(withoutQueries(QStringLiteral("Unknown HLS line: ") + line));
        }
    }
    return HlsManifest(std::move(entries));
}

StreamInfoProviderList HlsManifest::streams() const {
    StreamInfoProviderList streams;
    for (const Entry& entry : entries_) {
        if (auto type = param(entry, "TYPE"); type && *type != QLatin1String("AUDIO")) {
            continue;
        }
        try {
            streams.push_back(sourceEntry(entry));
        } catch (const FormatError& e) {
            logger().warning(withoutQueries(QStringLiteral("Skipping HLS entry: ") + e.message()));
        }
    }
    return streams;
}

}  // namespace tunora::unspool
