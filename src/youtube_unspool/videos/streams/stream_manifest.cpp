/*
 * Lays out a list of streams as a plain-text table and picks the audio-only streams out of a
 * manifest. For the table, describe() sorts a copy of the list by tableKey(), has tableRow() turn
 * each stream into cells, and measures every column over all rows before it writes the first line.
 * What kind a stream is gets decided at run time by dynamic_cast, so one object may count as both
 * audio and video.
 */
#include "youtube_unspool/videos/streams/stream_manifest.h"

#include <array>
#include <tuple>

namespace tunora::unspool {

namespace {

bool isAudioOnly(const StreamInfo& stream) {
    return dynamic_cast<const AudioStreamInfo*>(&stream) &&
           !dynamic_cast<const VideoStreamInfo*>(&stream);
}

// The order of the table: audio-only streams first, video-carrying streams by
// resolution, then either by bitrate.
auto tableKey(const StreamInfo& stream) {
    const auto* video = dynamic_cast<const VideoStreamInfo*>(&stream);
    // false sorts before true, hence the negated test. A stream without video gets 0x0, so its
    // bitrate decides its place: (false, 0x0, 128000) comes before (true, 640x360, 500000).
    return std::tuple(!isAudioOnly(stream),
                      video ? video->videoResolution() : VideoResolution(0, 0), stream.bitrate());
}

std::vector<QString> tableRow(const StreamInfo& stream) {
    const auto* audio = dynamic_cast<const AudioStreamInfo*>(&stream);
    const auto* video = dynamic_cast<const VideoStreamInfo*>(&stream);
    const QString approx =
        dynamic_cast<const HlsStreamInfo*>(&stream) ? QStringLiteral("~") : QString();

    // Six fixed cells, then up to three optional ones: a row holds six to nine cells, so
    // describe() must cope with rows both shorter and longer than its eight headings.
    std::vector<QString> row{
        QString::number(stream.tag()),
        stream.container().name(),
        video ? video->videoResolution().toString() : QStringLiteral("audio only"),
        video ? stream.qualityLabel() + QString::number(video->framerate().framesPerSecond())
              : stream.qualityLabel(),
        approx + stream.bitrate().toString(),
        approx + stream.size().toString(),
    };
    if (auto codecs = stream.codec().parameter(u"codecs")) {
        row.push_back(*codecs);
    }
    if (video) {
        row.push_back(audio ? QStringLiteral("muxed") : QStringLiteral("video only"));
    }
    if (audio && audio->audioTrack()) {
        row.push_back(audio->audioTrack()->displayName());
    }
    return row;
}

}  // namespace

const AudioOnlyStreamList& StreamManifest::audioOnly() const {
    // An engaged but empty list also counts as made, so a manifest without such streams is not
    // scanned again.
    if (!audioOnly_) {
        AudioOnlyStreamList list;
        for (const auto& stream : streams_) {
            // The cast pointer shares ownership with the entry in streams_; a stream of another
            // class gives null and is skipped.
            if (auto audio = std::dynamic_pointer_cast<const AudioOnlyStreamInfo>(stream)) {
                list.push_back(std::move(audio));
            }
        }
        audioOnly_ = std::move(list);
    }
    return *audioOnly_;
}

QString StreamInfoIterableExt::describe(const StreamList& streams) {
    static const std::array<QString, 8> headings{
        QStringLiteral("format code"), QStringLiteral("extension"), QStringLiteral("resolution"),
        QStringLiteral("quality"),     QStringLiteral("bitrate"),   QStringLiteral("size"),
        QStringLiteral("codecs"),      QStringLiteral("info"),
    };

    StreamList sorted = streams;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const auto& a, const auto& b) { return tableKey(*a) < tableKey(*b); });
    std::vector<std::vector<QString>> rows;
    for (const auto& stream : sorted) {
        rows.push_back(tableRow(*stream));
    }

    // A column is its heading plus two blanks wide, or its longest cell plus
    // two when that is longer still; a cell up to two characters longer than
    // the heading fills its column without a gap. No cell outgrows its column.
    QString text;
    std::array<qsizetype, headings.size()> widths{};
    for (std::size_t i = 0; i < headings.size(); ++i) {
        const qsizetype heading = headings[i].size();
        qsizetype longest = heading;
        for (const auto& row : rows) {
            if (i < row.size()) {
                longest = std::max(longest, row[i].size());
            }
        }
        // For "size" (4 characters), a longest cell of 6 gives width 6 and no gap, while one of 7
        // gives width 9.
        widths[i] = (longest > heading + 2 ? longest : heading) + 2;
        text += headings[i].leftJustified(widths[i]);
    }
    text += QLatin1Char('\n');
    for (const auto& row : rows) {
        for (std::size_t j = 0; j < row.size(); ++j) {
            // A ninth cell has no heading and so no width; it is appended after a comma instead.
            text +=
                j < widths.size() ? row[j].leftJustified(widths[j]) : QStringLiteral(", ") + row[j];
        }
        text += QLatin1Char('\n');
    }
    return text;
}

}  // namespace tunora::unspool
