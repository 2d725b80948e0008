#pragma once

// The small immutable values a stream description is made of. Each has a JSON
// form (an object with one key per field, in field order) and a text form.

#include "platform/value/value.h"

#include <QHashFunctions>
#include <QString>

#include <compare>
#include <cstdint>

namespace tunora::unspool {

// A count written in its largest unit of 1024 with two decimals, ties away
// from zero: 1536 with units {"Gbit/s", "Mbit/s", "Kbit/s", "Bit/s"} reads
// "1.50 Kbit/s"; a count below 1024 is written as itself ("512.00 Bit/s").
QString largestUnitText(std::int64_t count, const char* const (&units)[4]);

class Bitrate {
  public:
    explicit Bitrate(std::int64_t bitsPerSecond) : bitsPerSecond_(bitsPerSecond) {}

    std::int64_t bitsPerSecond() const noexcept { return bitsPerSecond_; }
    double kiloBitsPerSecond() const noexcept { return double(bitsPerSecond_) / 1024; }
    double megaBitsPerSecond() const noexcept { return kiloBitsPerSecond() / 1024; }
    double gigaBitsPerSecond() const noexcept { return megaBitsPerSecond() / 1024; }

    QString toString() const;
    Value toJson() const;

    friend auto operator<=>(const Bitrate&, const Bitrate&) = default;

  private:
    std::int64_t bitsPerSecond_;
};

class FileSize {
  public:
    explicit FileSize(std::int64_t totalBytes) : totalBytes_(totalBytes) {}

    std::int64_t totalBytes() const noexcept { return totalBytes_; }
    double totalKiloBytes() const noexcept { return double(totalBytes_) / 1024; }
    double totalMegaBytes() const noexcept { return totalKiloBytes() / 1024; }
    double totalGigaBytes() const noexcept { return totalMegaBytes() / 1024; }

    QString toString() const;
    Value toJson() const;

    friend auto operator<=>(const FileSize&, const FileSize&) = default;

  private:
    std::int64_t totalBytes_;
};

class Framerate {
  public:
    explicit Framerate(std::int64_t framesPerSecond) : framesPerSecond_(framesPerSecond) {}

    std::int64_t framesPerSecond() const noexcept { return framesPerSecond_; }

    // "30fps"
    QString toString() const;
    Value toJson() const;

    friend auto operator<=>(const Framerate&, const Framerate&) = default;

  private:
    std::int64_t framesPerSecond_;
};

// Ordered by width, then height.
class VideoResolution {
  public:
    VideoResolution(std::int64_t width, std::int64_t height) : width_(width), height_(height) {}

    std::int64_t width() const noexcept { return width_; }
    std::int64_t height() const noexcept { return height_; }

    // "1280x720"
    QString toString() const;
    Value toJson() const;

    friend auto operator<=>(const VideoResolution&, const VideoResolution&) = default;

  private:
    std::int64_t width_;
    std::int64_t height_;
};

inline size_t qHash(const VideoResolution& r, size_t seed = 0) noexcept {
    return ::qHash(r.width(), seed) ^ ::qHash(r.height(), seed);
}

// The container of a stream: one of the shared constants mp4, webm, 3gpp, m3u8.
class StreamContainer {
  public:
    static const StreamContainer mp4;
    static const StreamContainer webm;
    static const StreamContainer threeGpp;
    static const StreamContainer m3u8;

    // The container of a name, ignoring case. Throws InvalidArgumentError
    // (argument "name") for any other name.
    static StreamContainer parse(const QString& name);

    const QString& name() const noexcept { return name_; }
    const QString& toString() const noexcept { return name_; }
    Value toJson() const;

    friend bool operator==(const StreamContainer&, const StreamContainer&) = default;

  private:
    explicit StreamContainer(QString name) : name_(std::move(name)) {}
    QString name_;
};

// One language track of a video with several.
class AudioTrack {
  public:
    AudioTrack(QString displayName, QString id, bool audioIsDefault)
        : displayName_(std::move(displayName)),
          id_(std::move(id)),
          audioIsDefault_(audioIsDefault) {}

    const QString& displayName() const noexcept { return displayName_; }
    const QString& id() const noexcept { return id_; }
    bool audioIsDefault() const noexcept { return audioIsDefault_; }

    // "AudioTrack(displayName: …, id: …, audioIsDefault: true)"
    QString toString() const;
    Value toJson() const;

    friend bool operator==(const AudioTrack&, const AudioTrack&) = default;

  private:
    QString displayName_;
    QString id_;
    bool audioIsDefault_;
};

inline size_t qHash(const AudioTrack& t, size_t seed = 0) noexcept {
    return qHashMulti(seed, t.displayName(), t.id(), t.audioIsDefault());
}

// One segment of a segmented stream, addressed relative to the stream's URL.
class Fragment {
  public:
    explicit Fragment(QString path) : path_(std::move(path)) {}
    const QString& path() const noexcept { return path_; }
    Value toJson() const;

  private:
    QString path_;
};

}  // namespace tunora::unspool
