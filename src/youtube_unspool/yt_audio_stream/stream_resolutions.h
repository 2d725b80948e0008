#pragma once

// StreamResolutions: the audio streams the byte-range sources of one program
// have chosen, by video id and quality, so that a new entry of a song played
// or prefetched a while ago plays from the address already resolved rather
// than loading the watch page and the player answer again.
//
// Validity: a stream address carries its expiry (the "expire" query
// parameter, or an "/expire/N/" path segment, in seconds since the epoch);
// a stream is handed out only while that lies more than kExpiryMargin ahead,
// so a song started from it can play to its end. An address without an
// expiry is kept for kUnstatedLifetime from the moment it was kept. A source
// whose address is refused all the same (403, 410) forgets it.
//
// Bounded: past kCapacity streams the expired ones go first, then the
// oldest. Runs on the event loop only.

#include "youtube_unspool/videos/streams/stream_info.h"

#include <QHash>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace tunora::unspool {

class StreamResolutions {
  public:
    static constexpr std::chrono::seconds kExpiryMargin{600};
    static constexpr std::chrono::seconds kUnstatedLifetime{3600};
    static constexpr qsizetype kCapacity = 500;

    // Seconds since the epoch, now; the system clock when empty.
    using Clock = std::function<qint64()>;
    explicit StreamResolutions(Clock clock = {});

    // The stream kept for the video and quality while it is valid; null
    // otherwise (an expired one is dropped).
    std::shared_ptr<const AudioOnlyStreamInfo> find(const QString& videoId, const QString& quality);
    void keep(const QString& videoId, const QString& quality,
              std::shared_ptr<const AudioOnlyStreamInfo> stream);
    // Drops the video's stream for the quality when it is `stream` (another
    // source may have kept a newer one since).
    void forget(const QString& videoId, const QString& quality,
                const std::shared_ptr<const AudioOnlyStreamInfo>& stream);
    qsizetype size() const noexcept { return entries_.size(); }

    // The expiry an address states, in seconds since the epoch.
    static std::optional<qint64> expiryOf(const QUrl& url);

  private:
    struct Entry {
        std::shared_ptr<const AudioOnlyStreamInfo> stream;
        qint64 validUntil;  // seconds since the epoch
        quint64 order;      // when kept, in keeping order
    };
    static QString keyOf(const QString& videoId, const QString& quality);
    qint64 now() const;
    void makeRoom();

    Clock clock_;
    QHash<QString, Entry> entries_;
    quint64 kept_ = 0;
};

}  // namespace tunora::unspool
