/*
 * Serves audio-only streams over HTTP at /audio, passing the media on piece by piece as it arrives
 * from upstream. A request takes its stream from the cache or from resolve(), opens the upstream
 * body for the wanted bytes and copies it to the responder; an expired address is resolved afresh
 * and tried once more. Cache entries are keyed by id and quality and age by clock_. The free
 * functions at the end share one server for the process, started on first use.
 */
#include "youtube_unspool/yt_audio_stream/audio_stream_server.h"

#include "platform/core/log.h"
#include "platform/http/http_error.h"
#include "youtube_unspool/youtube_unspool.h"
#include "youtube_unspool/yt_audio_stream/download_stream.h"

#include <QStringList>

#include <algorithm>

namespace tunora::unspool {
namespace {

const Logger& logger() {
    static const Logger log("yt_audio_stream");
    return log;
}

// Only ASCII digits pass: isDigit() alone accepts digits of other scripts, and toLongLong() alone
// would accept a sign. A number too large for qint64 gives nullopt.
std::optional<qint64> decimal(const QString& text) {
    if (text.isEmpty() || !std::all_of(text.begin(), text.end(),
                                       [](QChar c) { return c.isDigit() && c.unicode() < 128; })) {
        return std::nullopt;
    }
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

}  // namespace

// The pair is inclusive at both ends. nullopt means no usable range, which the request handler
// answers with the whole stream and status 200.
std::optional<std::pair<qint64, qint64>> parseRange(const QString& header, qint64 total) {
    const QString prefix = QStringLiteral("bytes=");
    if (!header.startsWith(prefix)) {
        return std::nullopt;
    }
    const QStringList parts = header.mid(prefix.size()).split(QLatin1Char('-'));
    // Also turns away lists of ranges: "0-1,5-6" splits into three parts.
    if (parts.size() != 2) {
        return std::nullopt;
    }
    qint64 start = 0;
    qint64 end = total - 1;
    if (parts[0].isEmpty()) {
        // "bytes=-n": the last n bytes.
        const auto count = decimal(parts[1]);
        if (!count || *count == 0) {
            return std::nullopt;
        }
        // With a total of 1000, "bytes=-300" gives 700 to 999; a count above the total starts at
        // 0.
        start = std::max<qint64>(0, total - *count);
    } else {
        // An unreadable start counts as 0, while an unreadable end rejects the header.
        start = decimal(parts[0]).value_or(0);
        if (!parts[1].isEmpty()) {
            const auto last = decimal(parts[1]);
            if (!last) {
                return std::nullopt;
            }
            end = *last;
        }
    }
    // Both ends must lie inside the stream and in order. With a total of 0 no range passes, as
    // start < total fails.
    if (end < total && start < total && end >= start) {
        return std::make_pair(start, end);
    }
    return std::nullopt;
}

AudioStreamServer::AudioStreamServer(UnspoolConfig config, Clock clock)
    : unspool_(std::make_unique<YoutubeUnspool>(std::move(config))),
      clock_(clock ? std::move(clock) : Clock([] { return QDateTime::currentDateTime(); })) {
    // The handler captures `this`, so the object must stay at its address while requests can
    // arrive.
    server_.setFallback([this](const HttpServerRequest& request, HttpResponder& responder) {
        return handleAudioRequest(request, responder);
    });
}

AudioStreamServer::~AudioStreamServer() = default;

QString AudioStreamServer::start() {
    server_.listen();
    const QString address = baseAddress();
    logger().info(QStringLiteral("Generic streaming server started on ") + address +
                  QStringLiteral(". Use ?id=...&quality=... to stream."));
    return address;
}

QString AudioStreamServer::baseAddress() const {
    return server_.url(QStringLiteral("/audio")).toString();
}

std::shared_ptr<const AudioOnlyStreamInfo> AudioStreamServer::cached(const QString& key,
                                                                     const QString& id) {
    const auto it = cache_.find(key);
    if (it == cache_.end()) {
        return nullptr;
    }
    // An entry whose expiry equals the present moment is already expired, the same boundary that
    // store() uses. Expired entries are dropped on lookup, and the caller resolves again.
    if (clock_() < it->expiry) {
        logger().info(QStringLiteral("Using cached manifest for ") + id);
        return it->info;
    }
    cache_.erase(it);
    return nullptr;
}

void AudioStreamServer::store(const QString& key, std::shared_ptr<const AudioOnlyStreamInfo> info) {
    // One clock reading serves both the new expiry and the sweep below, so both judge by the same
    // moment.
    const QDateTime now = clock_();
    cache_.insert(key, CacheEntry{now.addSecs(kCacheSeconds), std::move(info)});
    if (cache_.size() <= kCacheCapacity) {
        return;
    }
    // Over capacity: drop what has expired, else the entry closest to expiry.
    for (auto it = cache_.begin(); it != cache_.end();) {
        // erase() returns the following entry, which is why the loop header has no increment.
        it = it->expiry <= now ? cache_.erase(it) : std::next(it);
    }
    // Runs only when the sweep did not free enough room. All entries get the same lifetime, so
    // while the clock moves forward the one closest to expiry is the one stored longest ago.
    while (cache_.size() > kCacheCapacity) {
        auto oldest = std::min_element(
            cache_.begin(), cache_.end(),
            [](const CacheEntry& a, const CacheEntry& b) { return a.expiry < b.expiry; });
        cache_.erase(oldest);
    }
}

// The strings are taken by value so that the coroutine owns them across its co_await. A null
// result means no stream suited the quality; it is not cached, so the next request looks again.
Task<std::shared_ptr<const AudioOnlyStreamInfo>> AudioStreamServer::resolve(QString key, QString id,
                                                                            QString quality) {
    std::vector<YoutubeApiClient> contexts{
        YoutubeApiClient::androidVrContext(unspool_->httpClient().config().videoOrigin)};
    const StreamManifest manifest =
        co_await unspool_->videos().streamClient().getManifest(id, std::move(contexts));
    auto info = chooseAudioStream(manifest, quality);
    if (info) {
        store(key, info);
    }
    co_return info;
}

// Both parameters are references, so the caller must keep them alive until the task has finished.
Task<> AudioStreamServer::handleAudioRequest(const HttpServerRequest& request,
                                             HttpResponder& responder) {
    if (request.path != QStringLiteral("/audio")) {
        co_await responder.send(404, {}, QByteArrayLiteral("404 Not Found"));
        co_return;
    }
    const QUrlQuery query = request.query();
    const QString id = query.queryItemValue(QStringLiteral("id"), QUrl::FullyDecoded);
    QString quality = query.queryItemValue(QStringLiteral("quality"), QUrl::FullyDecoded);
    // Only a missing parameter falls back to "high"; an empty "quality=" is passed on as it is.
    if (!query.hasQueryItem(QStringLiteral("quality"))) {
        quality = QStringLiteral("high");
    }
    if (id.isEmpty()) {
        co_await responder.send(400, {}, QByteArrayLiteral("Missing required query parameter: id"));
        co_return;
    }
    logger().info(
        QStringLiteral("Processing request for video ID: %1 (Quality: %2)").arg(id, quality));
    // The separator keeps pairs apart that would otherwise join to the same text, such as "ab" +
    // "c" and "a" + "bc".
    const QString key = id + QLatin1Char('\n') + quality;

    // Holds the exception until after the handler, because co_await is not allowed inside a catch
    // block and the error answer has to be awaited. The two flags in the copy loop exist for the
    // same reason.
    std::exception_ptr failure;
    try {
        std::shared_ptr<const AudioOnlyStreamInfo> info = cached(key, id);
        if (!info) {
            info = co_await resolve(key, id, quality);
        }
        if (!info) {
            co_await responder.send(
                500, {},
                QStringLiteral("No audio stream available for video %1.").arg(id).toUtf8());
            co_return;
        }
        const qint64 total = info->size().totalBytes();
        const auto range = parseRange(QString::fromLatin1(request.headers.value("range")), total);
        const qint64 start = range ? range->first : 0;
        const qint64 end = range ? range->second : total - 1;

        HttpStream upstream = co_await _downloadStream(info->url(), start, end);
        if (MediaHostStatusError(upstream.head().status).expired()) {
            // The cached address expired: resolve afresh, once.
            cache_.remove(key);
            info = co_await resolve(key, id, quality);
            if (!info) {
                co_await responder.send(
                    500, {},
                    QStringLiteral("No audio stream available for video %1.").arg(id).toUtf8());
                co_return;
            }
            // This second answer is not tested for expiry again, which limits the retry to one.
            upstream = co_await _downloadStream(info->url(), start, end);
        }
        // Comes before responder.start(), so that an exception raised here can still be answered
        // with a 500.
        acceptMediaAnswer(upstream.head(), start);

        HttpHeaders headers;
        headers.add("accept-ranges", "bytes");
        headers.add("content-type", info->codec().essence().toUtf8());
        if (range) {
            // For bytes 700 to 999 of 1000 this reads "bytes 700-999/1000".
            headers.add("content-range", "bytes " + QByteArray::number(start) + '-' +
                                             QByteArray::number(end) + '/' +
                                             QByteArray::number(total));
        }
        // From here on the status is sent, and a later failure can only be logged.
        co_await responder.start(range ? 206 : 200, std::move(headers));

        // `end` is inclusive, hence the + 1: 700 to 999 is 300 bytes.
        ByteSource body = mediaBody(std::move(upstream), end - start + 1);
        for (;;) {
            std::optional<QByteArray> piece;
            bool upstreamFailed = false;
            // Reading and writing have separate try blocks, so a failing upstream is told apart
            // from a client that has left.
            try {
                piece = co_await body();
            } catch (...) {
                logger().warning(QStringLiteral("Stream error for %1: %2")
                                     .arg(id, describeException(std::current_exception())));
                upstreamFailed = true;
            }
            if (upstreamFailed || !piece) {
                break;
            }
            // An empty piece does not end the body; only nullopt does.
            if (piece->isEmpty()) {
                continue;
            }
            bool clientLeft = false;
            try {
                co_await responder.write(std::move(*piece));
            } catch (const HttpError&) {
                clientLeft = true;
            }
            if (clientLeft) {
                // Leaving drops the upstream body and its connection.
                logger().info(QStringLiteral("[%1] Client left; upstream closed").arg(id));
                co_return;
            }
        }
        co_await responder.finish();
        logger().info(QStringLiteral("[%1] Served %2 stream: bytes %3-%4")
                          .arg(id, range ? QStringLiteral("partial") : QStringLiteral("full"))
                          .arg(start)
                          .arg(end));
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    const QString text = describeException(failure);
    logger().warning(QStringLiteral("Error serving audio for ID %1: %2").arg(id, text));
    // An answer already begun cannot be replaced by an error answer, so the 500 is sent only when
    // nothing has started.
    if (!responder.started()) {
        try {
            co_await responder.send(500, {}, (QStringLiteral("Error: ") + text).toUtf8());
        } catch (...) {
            // The client is gone too.
        }
    }
}

namespace {
// Made once and never destroyed: the server lives as long as the process, and
// must not be torn down after the event loop's application object has gone.
AudioStreamServer& processServer(const UnspoolConfig& config = UnspoolConfig::fromBuild()) {
    // The initialiser runs on the first call only, so `config` counts there and is ignored later;
    // capturing it by reference is enough because it is not used after that call. If construction
    // or start() throws, the next call tries again.
    static AudioStreamServer* server = [&config] {
        auto* made = new AudioStreamServer(config);
        made->start();
        return made;
    }();
    return *server;
}
}  // namespace

Task<QString> createAudioStreamServer(UnspoolConfig config) {
    // `config` has an effect only if nothing has used the shared server yet.
    co_return processServer(config).baseAddress();
}

Task<> handleAudioRequest(const HttpServerRequest& request, HttpResponder& responder) {
    // May itself create and start the shared server, then with the default build configuration.
    co_await processServer().handleAudioRequest(request, responder);
}

}  // namespace tunora::unspool
