#include "youtube_unspool/yt_audio_stream/stream_resolutions.h"

#include <QDateTime>
#include <QUrlQuery>

#include <algorithm>

namespace tunora::unspool {

StreamResolutions::StreamResolutions(Clock clock) : clock_(std::move(clock)) {}

qint64 StreamResolutions::now() const {
    return clock_ ? clock_() : QDateTime::currentSecsSinceEpoch();
}

QString StreamResolutions::keyOf(const QString& videoId, const QString& quality) {
    return videoId + QLatin1Char('\n') + quality;
}

std::optional<qint64> StreamResolutions::expiryOf(const QUrl& url) {
    const auto number = [](const QString& text) -> std::optional<qint64> {
        bool ok = false;
        const qint64 value = text.toLongLong(&ok);
        return ok && value > 0 ? std::optional<qint64>(value) : std::nullopt;
    };
    const QUrlQuery query(url);
    if (query.hasQueryItem(QStringLiteral("expire"))) {
        return number(query.queryItemValue(QStringLiteral("expire")));
    }
    const QStringList segments = url.path().split(QLatin1Char('/'), Qt::SkipEmptyParts);
    const qsizetype at = segments.indexOf(QStringLiteral("expire"));
    if (at >= 0 && at + 1 < segments.size()) {
        return number(segments[at + 1]);
    }
    return std::nullopt;
}

std::shared_ptr<const AudioOnlyStreamInfo> StreamResolutions::find(const QString& videoId,
                                                                   const QString& quality) {
    const auto found = entries_.find(keyOf(videoId, quality));
    if (found == entries_.end()) {
        return nullptr;
    }
    if (now() >= found->validUntil) {
        entries_.erase(found);
        return nullptr;
    }
    return found->stream;
}

void StreamResolutions::keep(const QString& videoId, const QString& quality,
                             std::shared_ptr<const AudioOnlyStreamInfo> stream) {
    if (!stream) {
        return;
    }
    const std::optional<qint64> expiry = expiryOf(stream->url());
    const qint64 validUntil =
        expiry ? *expiry - kExpiryMargin.count() : now() + kUnstatedLifetime.count();
    if (validUntil <= now()) {
        return;  // too close to its expiry to start a song from
    }
    entries_.insert(keyOf(videoId, quality), Entry{std::move(stream), validUntil, ++kept_});
    makeRoom();
}

void StreamResolutions::forget(const QString& videoId, const QString& quality,
                               const std::shared_ptr<const AudioOnlyStreamInfo>& stream) {
    const auto found = entries_.find(keyOf(videoId, quality));
    if (found != entries_.end() && found->stream == stream) {
        entries_.erase(found);
    }
}

void StreamResolutions::makeRoom() {
    if (entries_.size() <= kCapacity) {
        return;
    }
    const qint64 current = now();
    entries_.removeIf([current](const auto& entry) { return current >= entry.value().validUntil; });
    while (entries_.size() > kCapacity) {
        const auto oldest =
            std::min_element(entries_.begin(), entries_.end(),
                             [](const Entry& a, const Entry& b) { return a.order < b.order; });
        entries_.erase(oldest);
    }
}

}  // namespace tunora::unspool
