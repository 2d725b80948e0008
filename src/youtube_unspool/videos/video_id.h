#pragma once

#include "platform/value/value.h"

#include <QHashFunctions>
#include <QString>
#include <QStringView>

#include <functional>
#include <optional>

namespace tunora::unspool {

// The 11-character id of one video. A VideoId always holds a valid bare id:
// the constructor accepts a bare id or a watch, short-link, embed, shorts or
// live URL and rejects anything else.
//
// Error contract: the constructor and fromString(QString) throw
// InvalidArgumentError (argument "idOrUrl"); nothing else here throws.
class VideoId {
  public:
    explicit VideoId(const QString& idOrUrl);

    static const VideoId& fromString(const VideoId& videoId) { return videoId; }
    static VideoId fromString(const QString& idOrUrl) { return VideoId(idOrUrl); }

    // The bare id in `idOrUrl`, or nullopt when it holds none.
    static std::optional<QString> parseVideoId(QStringView idOrUrl);
    // True for a well-formed bare id: 11 of [0-9A-Za-z_-], nothing around it.
    static bool validateVideoId(QStringView id);

    const QString& value() const noexcept { return value_; }
    const QString& toString() const noexcept { return value_; }
    // {"value": id}
    Value toJson() const;

    friend bool operator==(const VideoId&, const VideoId&) = default;

  private:
    QString value_;
};

inline size_t qHash(const VideoId& id, size_t seed = 0) noexcept { return qHash(id.value(), seed); }

}  // namespace tunora::unspool

template <>
struct std::hash<tunora::unspool::VideoId> {
    size_t operator()(const tunora::unspool::VideoId& id) const noexcept {
        return qHash(id.value());
    }
};
