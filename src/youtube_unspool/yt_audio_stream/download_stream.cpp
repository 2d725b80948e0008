#include "youtube_unspool/yt_audio_stream/download_stream.h"

#include "youtube_unspool/reverse_engineering/youtube_http_client.h"

namespace tunora::unspool {
namespace {

struct Body {
    HttpStream stream;
    qint64 remaining;
};

Task<std::optional<QByteArray>> nextPiece(std::shared_ptr<Body> body) {
    if (body->remaining <= 0) {
        co_return std::nullopt;
    }
    std::optional<QByteArray> piece = co_await body->stream.next();
    if (!piece) {
        co_return std::nullopt;
    }
    if (piece->size() > body->remaining) {
        piece->truncate(body->remaining);
    }
    body->remaining -= piece->size();
    co_return piece;
}

}  // namespace

std::shared_ptr<const AudioOnlyStreamInfo> chooseAudioStream(const StreamManifest& manifest,
                                                             const QString& quality) {
    const AudioOnlyStreamList sorted = StreamInfoIterableExt::sortByBitrate(manifest.audioOnly());
    if (sorted.empty()) {
        return nullptr;
    }
    return quality == QStringLiteral("high") ? sorted.front() : sorted.back();
}

Task<HttpStream> _downloadStream(QUrl url, qint64 first, qint64 last) {
    HttpClient client;
    HttpHeaders headers;
    headers.add("range", "bytes=" + QByteArray::number(first) + '-' + QByteArray::number(last));
    // The media host serves the address to the client that resolved it.
    headers.add("User-Agent", YoutubeHttpClient::defaultHeaders().value("user-agent"));
    // The stream outlives the client that opened it.
    co_return co_await client.open(HttpRequest::get(std::move(url), std::move(headers)));
}

MediaHostStatusError::MediaHostStatusError(int status)
    : Error(QString::number(status)), status_(status) {}

void acceptMediaAnswer(const HttpResponseHead& head, qint64 first) {
    if (head.status == 206 || (head.status == 200 && first == 0)) {
        return;
    }
    throw MediaHostStatusError(head.status);
}

ByteSource mediaBody(HttpStream stream, qint64 length) {
    auto body = std::make_shared<Body>(Body{std::move(stream), length});
    return [body] { return nextPiece(body); };
}

}  // namespace tunora::unspool
