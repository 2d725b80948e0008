/*
 * Puts a watch page, a player answer and media bytes on one fake server. The constructor registers
 * the page, and streams() writes a player answer whose addresses point back to this server. The
 * bytes come from a separate call to serveGenerated(), serveFile() or failMedia(), which uses the
 * same path as the listed stream. The request counters read the server's own log.
 */
#include "audio_service_kit.h"

#include "platform/http/byte_range.h"

#include <memory>

namespace tunora::unspool::test {

using tunora::test::FakeRoute;

FakeVideoService::FakeVideoService() {
    server.on("GET", QStringLiteral("/watch"), page(watchPageHtml()));
}

void FakeVideoService::streams(const std::vector<FakeAudioStream>& streams) {
    const QString origin = server.baseUrl().toString();
    QStringList formats;
    for (const FakeAudioStream& s : streams) {
        QStringList query;
        if (!s.throttled) {
            query << QStringLiteral("ratebypass=yes");
        }
        if (s.expire) {
            query << QStringLiteral("expire=%1").arg(*s.expire);
        }
        // Path "/a" with expiry 5 becomes "/a?ratebypass=yes&expire=5"; throttled and without
        // expiry it stays "/a".
        const QString address =
            s.path +
            (query.isEmpty() ? QString() : QLatin1Char('?') + query.join(QLatin1Char('&')));
        // The MIME type enters the JSON text as it stands, so its inner quotes must already be
        // escaped, as in FakeAudioStream's default.
        formats
            << QStringLiteral(
                   R"({"itag":%1,"url":"%2%3","mimeType":"%4","bitrate":%5,"contentLength":"%6"})")
                   .arg(s.tag)
                   .arg(origin, address, s.mimeType)
                   .arg(s.bitrate)
                   .arg(s.size);
    }
    QString muxed;
    // The text ends in a comma because it stands directly before "adaptiveFormats"; with streams
    // it stays empty and the JSON is still valid.
    if (streams.empty()) {
        muxed =
            QStringLiteral(
                R"("formats":[{"itag":18,"url":"%1/muxed?ratebypass=yes","mimeType":"video/mp4; codecs=\"avc1.42001E, mp4a.40.2\"","bitrate":500000,"width":640,"height":360,"fps":30,"qualityLabel":"360p","contentLength":"1000"}],)")
                .arg(origin);
        FakeRoute body;
        body.body = QByteArray(1000, 'm');
        server.on("GET", QStringLiteral("/muxed"), body);
    }
    FakeRoute player;
    player.headers.add("Content-Type", "application/json");
    player.body =
        QStringLiteral(
            R"({"playabilityStatus":{"status":"OK"},"streamingData":{%1"adaptiveFormats":[%2]}})")
            .arg(muxed, formats.join(QLatin1Char(',')))
            .toUtf8();
    server.on("POST", QStringLiteral("/youtubei/v1/player"), player);
}

FakeRoute& FakeVideoService::serveGenerated(const FakeAudioStream& stream) {
    return server.serveGenerated(stream.path, stream.size, "audio/webm");
}

void FakeVideoService::serveFile(const FakeAudioStream& stream, const QString& file) {
    server.serveFile(stream.path, file, "audio/webm");
}

namespace {
// The end is exclusive: 100 to 300 gives 200 bytes.
Task<ByteSource> openPattern(qint64 start, qint64 end) {
    co_return bytesSource(tunora::test::FakeHttpServer::pattern(start, end - start));
}
}  // namespace

void FakeVideoService::failMedia(const FakeAudioStream& stream, int status, int times) {
    // Shared, so that the count survives from one request to the next even if the handler is
    // copied.
    auto remaining = std::make_shared<int>(times);
    FakeRoute route;
    route.handler = [remaining, status, size = stream.size](const HttpServerRequest& request,
                                                            HttpResponder& responder) -> Task<> {
        // With times 2, two GETs are refused and the third gets bytes; a negative count never
        // reaches zero, so the refusals go on.
        if (request.method == "GET" && *remaining != 0) {
            if (*remaining > 0) {
                --*remaining;
            }
            return responder.send(status, {}, QByteArrayLiteral("refused"));
        }
        HttpHeaders headers;
        headers.add("Content-Type", "audio/webm");
        return serveByteRanges(responder, size, std::move(headers), &openPattern);
    };
    server.on("", stream.path, std::move(route));
}

std::size_t FakeVideoService::playerRequests() const {
    return server.requestsTo(QStringLiteral("/youtubei/v1/player")).size();
}

QList<QByteArray> FakeVideoService::rangesAsked(const QString& path) const {
    QList<QByteArray> ranges;
    for (const auto& request : server.requestsTo(path)) {
        if (request.method == "GET") {
            ranges << request.headers.value("range");
        }
    }
    return ranges;
}

}  // namespace tunora::unspool::test
