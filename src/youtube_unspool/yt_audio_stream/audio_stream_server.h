#pragma once

// The local stream server: "/audio?id=ID&quality=high|low" on the loopback
// address relays the asked byte range of the video's audio-only stream.
//
//   path        exactly "/audio", else 404 "404 Not Found"
//   id          required, else 400 "Missing required query parameter: id"
//   quality     "high" (the highest bitrate; the default) or any other text
//               (the lowest)
//   range       "bytes=a-b", "bytes=a-" or "bytes=-n" (the last n bytes):
//               206 with "content-range"; anything else the whole stream, 200
//   failures    500 "No audio stream available for video ID." when the video
//               has none, 500 "Error: " + the failure before the body starts
//
// Bodies are relayed chunk by chunk without a content length (chunked). The
// chosen stream is cached by id and quality for an hour, at most
// kCacheCapacity entries. An answer of 403 or 410 from the media host drops
// the cached stream and resolves once more. When the client goes away the
// upstream transfer is given up.

#include "platform/async/task.h"
#include "platform/http/http_server.h"
#include "youtube_unspool/reverse_engineering/youtube_http_client.h"
#include "youtube_unspool/videos/streams/stream_info.h"

#include <QDateTime>
#include <QHash>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace tunora::unspool {

class YoutubeUnspool;

// The range of a "range" header for a stream of `total` bytes, both ends
// inclusive; nullopt when the header is not one valid range of it.
std::optional<std::pair<qint64, qint64>> parseRange(const QString& header, qint64 total);

class AudioStreamServer {
  public:
    using Clock = std::function<QDateTime()>;
    static constexpr int kCacheCapacity = 64;
    static constexpr qint64 kCacheSeconds = 3600;

    explicit AudioStreamServer(UnspoolConfig config = UnspoolConfig::fromBuild(), Clock clock = {});
    ~AudioStreamServer();
    AudioStreamServer(const AudioStreamServer&) = delete;
    AudioStreamServer& operator=(const AudioStreamServer&) = delete;

    // Listens on 127.0.0.1 and gives "http://127.0.0.1:PORT/audio".
    QString start();
    QString baseAddress() const;

    Task<> handleAudioRequest(const HttpServerRequest& request, HttpResponder& responder);

    int cacheSize() const { return int(cache_.size()); }

  private:
    struct CacheEntry {
        QDateTime expiry;
        std::shared_ptr<const AudioOnlyStreamInfo> info;
    };
    std::shared_ptr<const AudioOnlyStreamInfo> cached(const QString& key, const QString& id);
    Task<std::shared_ptr<const AudioOnlyStreamInfo>> resolve(QString key, QString id,
                                                             QString quality);
    void store(const QString& key, std::shared_ptr<const AudioOnlyStreamInfo> info);

    std::unique_ptr<YoutubeUnspool> unspool_;
    Clock clock_;
    QHash<QString, CacheEntry> cache_;  // by id and quality
    HttpServer server_;
};

// The process's server, started once (with the configuration of the first
// call); gives its base address.
Task<QString> createAudioStreamServer(UnspoolConfig config = UnspoolConfig::fromBuild());
// Answers a request through the process's server (started on first use).
Task<> handleAudioRequest(const HttpServerRequest& request, HttpResponder& responder);

}  // namespace tunora::unspool
