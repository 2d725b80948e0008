#pragma once

// The entries of the audio player's queue. Every entry carries the media item
// it plays and an identity (a random version-4 UUID text) that the player's
// users tell entries apart by, even when one song is queued twice.
//
//   LocalFileSource   a file on disk, handed to libmpv by its path
//   ByteRangeSource   bytes asked for range by range; the player serves them
//                     to libmpv through a loopback address (ByteRangeBridge)

#include "platform/async/task.h"
#include "platform/http/http_server.h"
#include "platform/value/value.h"

#include <QString>
#include <QUrl>

#include <memory>
#include <optional>

namespace tunora {

// What the player, the queue views and the media session show of an entry.
struct MediaItem {
    QString id;
    QString title;
    std::optional<QString> album;
    std::optional<QString> artist;
    std::optional<QUrl> artUri;
    bool playable = true;
    // The song map the entry was made from.
    Value extras;

    // Items of one song are the same item, whatever else differs.
    friend bool operator==(const MediaItem& a, const MediaItem& b) { return a.id == b.id; }
};

class AudioSource {
  public:
    virtual ~AudioSource();
    AudioSource(const AudioSource&) = delete;
    AudioSource& operator=(const AudioSource&) = delete;

    // Given once, when the source is made.
    const QString& identity() const noexcept { return identity_; }
    const std::optional<MediaItem>& tag() const noexcept { return tag_; }

  protected:
    explicit AudioSource(std::optional<MediaItem> tag);

  private:
    QString identity_;
    std::optional<MediaItem> tag_;
};

using AudioSourcePtr = std::shared_ptr<AudioSource>;

class LocalFileSource final : public AudioSource {
  public:
    explicit LocalFileSource(QString path, std::optional<MediaItem> tag = std::nullopt);
    const QString& path() const noexcept { return path_; }

  private:
    QString path_;
};

// The answer to one range request.
struct ByteRangeResponse {
    bool rangeRequestsSupported = true;
    // The size of the whole source, when known.
    std::optional<qint64> sourceLength;
    // The number of bytes `stream` gives, when known.
    std::optional<qint64> contentLength;
    // Where `stream`'s first byte lies in the source.
    qint64 offset = 0;
    QString contentType;
    // The bytes, piece by piece as they arrive; nullopt at the end. Dropping
    // it before the end gives the transfer behind it up.
    ByteSource stream;
};

class ByteRangeSource : public AudioSource {
  public:
    // The bytes [start, end) of the source; start absent means 0, end absent
    // lets the source choose how far to answer. Failures are AudioErrors
    // whose message is the one to show; RangeNotSatisfiableError for a start
    // at or past the end.
    virtual Task<ByteRangeResponse> request(std::optional<qint64> start,
                                            std::optional<qint64> end) = 0;

  protected:
    using AudioSource::AudioSource;
};

}  // namespace tunora
