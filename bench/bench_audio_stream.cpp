// Throughput and memory of AudioStreamClient fetching one whole stream from a
// loopback media host (HttpServer answering Range requests from a generated
// body), the way a download does. A small fetch runs first, so the peak RSS
// after it and after the large one show whether memory grows with the size:
// it must not, since bytes are passed on as they are read.
//
//   bench_audio_stream [MiB to fetch, default 100]

#include "bench_byte_source.h"
#include "platform/http/byte_range.h"
#include "platform/http/http_server.h"
#include "youtube_unspool/services/audio_stream_client.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

using namespace tunora;
using namespace tunora::unspool;

using tunora::bench::blockSource;

namespace {

constexpr qint64 MiB = 1024 * 1024;

// The process's peak resident set (VmHWM) in KiB; -1 where /proc lacks it.
long long peakRssKiB() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmHWM:", 0) == 0) {
            return std::stoll(line.substr(6));
        }
    }
    return -1;
}

std::shared_ptr<const AudioOnlyStreamInfo> streamAt(const QUrl& url, qint64 size) {
    return std::make_shared<AudioOnlyStreamInfo>(
        StreamCommon{
            .videoId = VideoId(QStringLiteral("dQw4w9WgXcQ")),
            .tag = 140,
            .url = url,
            .container = StreamContainer::mp4,
            .size = FileSize(size),
            .bitrate = Bitrate(128000),
            .codec = *MediaType::parse("audio/mp4"),
            .qualityLabel = {},
        },
        QStringLiteral("mp4a.40.2"), std::vector<Fragment>{}, std::nullopt);
}

QCoro::Task<> consume(AudioByteStream stream, qint64& bytes, bool& failed) {
    try {
        while (std::optional<QByteArray> chunk = co_await stream.next()) {
            bytes += chunk->size();
        }
    } catch (...) {
        failed = true;
    }
}

void fetch(const AudioStreamClient& client, HttpServer& server, qint64 size) {
    const QUrl url = server.url(QStringLiteral("/videoplayback?c=ANDROID&size=%1").arg(size));
    qint64 bytes = 0;
    bool failed = false;
    QElapsedTimer clock;
    clock.start();
    QCoro::waitFor(consume(client.getAudioStream(streamAt(url, size), size), bytes, failed));
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    std::printf("%5lld MiB fetched  %8.1f MB/s  (%.2f s)  peak RSS %lld KiB%s\n", size / MiB,
                double(bytes) / 1e6 / seconds, seconds, peakRssKiB(),
                failed || bytes != size ? "  ERROR: incomplete" : "");
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const qint64 large = (argc > 1 ? QByteArray(argv[1]).toLongLong() : 100) * MiB;
    const QByteArray block(256 * 1024, '\x5a');

    HttpServer server;
    server.listen();
    server.route("GET", QStringLiteral("/videoplayback"),
                 [&block](const HttpServerRequest& request, HttpResponder& responder) {
                     const qint64 total =
                         request.query().queryItemValue(QStringLiteral("size")).toLongLong();
                     return serveByteRanges(
                         responder, total, {{"Content-Type", "audio/mp4"}},
                         [&block](qint64 start, qint64 end) -> QCoro::Task<ByteSource> {
                             co_return blockSource(block, start, end);
                         });
                 });

    UnspoolConfig config;
    const AudioStreamClient client(std::make_shared<HttpClient>(), config);
    fetch(client, server, 10 * MiB);
    fetch(client, server, large);
    std::printf("server held at most %lld KiB unsent\n", server.peakQueuedBytes() / 1024);
    return 0;
}
