// Figures of the audio chain, against loopback fakes with no added latency:
//
//   time to first audio   a byte-range entry set and played until the player
//                         is ready (resolution, bridge, libmpv's open), beside
//                         libmpv's own load of a local file
//   relay throughput      bytes through the bridge from an in-memory source,
//                         and through the whole chain from the fake media host
//   resident memory       while a 300 MB stream plays through libmpv

#include "platform/audio/audio_player.h"
#include "platform/audio/byte_range_bridge.h"
#include "platform/http/http_client.h"
#include "youtube_unspool/yt_audio_stream/youtube_audio_source.h"

#include "audio_service_kit.h"
#include "proc_status.h"
#include "support/audio_player_kit.h"
#include "support/event_loop.h"
#include "support/temp_dir.h"
#include "support/test_audio.h"

#include <QCoreApplication>
#include <QFile>
#include <QTimer>
#include <QtEndian>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

using namespace tunora;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

double millisSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Takes its own copy, so sorting leaves the caller's order alone. The list must not be empty; for
// an even count it gives the upper of the two middle values. With the 15 rounds used here it reads
// index 7.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The stream is taken by value so that it lives in the coroutine's frame across each suspension.
// Pieces are counted and dropped, so a long body isn't gathered in memory here.
Task<qint64> drain(HttpStream stream) {
    qint64 total = 0;
    while (auto piece = co_await stream.next()) {
        total += piece->size();
    }
    co_return total;
}

// The clock starts before the request is opened, so the wait for the answer counts against the
// rate. The rate uses the bytes that arrived, in units of 1,000,000 bytes.
double relayMegabytesPerSecond(const QUrl& url, qint64 expected) {
    HttpClient client;
    const auto start = Clock::now();
    HttpStream stream = test::run(client.open(HttpRequest::get(url)), 300s);
    const qint64 got = test::run(drain(std::move(stream)), 300s);
    const double seconds = millisSince(start) / 1000.0;
    // A short or long relay is only reported; the rate is still returned and the run goes on.
    if (got != expected) {
        std::printf("  (relayed %lld of %lld bytes)\n", static_cast<long long>(got),
                    static_cast<long long>(expected));
    }
    return double(got) / 1e6 / seconds;
}

// A WAV header for `dataBytes` of 16-bit stereo at 44.1 kHz.
QByteArray wavHeader(quint32 dataBytes) {
    QByteArray h(44, '\0');
    // The type of v decides the width written: four bytes here, two in put16.
    auto put32 = [&](int at, quint32 v) { qToLittleEndian(v, h.data() + at); };
    auto put16 = [&](int at, quint16 v) { qToLittleEndian(v, h.data() + at); };
    // Each tag replaces exactly as many bytes as it holds, so the array stays at 44 bytes and the
    // fixed offsets below remain valid.
    h.replace(0, 4, "RIFF");
    // RIFF counts what follows its first 8 bytes: the other 36 of the header plus the samples.
    put32(4, 36 + dataBytes);
    h.replace(8, 8, "WAVEfmt ");
    put32(16, 16);
    put16(20, 1);
    put16(22, 2);
    put32(24, 44100);
    // Bytes per second: 2 channels of 2 bytes make a 4-byte frame, so 44100 * 4 = 176400.
    put32(28, 44100 * 4);
    put16(32, 4);
    put16(34, 16);
    h.replace(36, 4, "data");
    put32(40, dataBytes);
    return h;
}

// Both kinds of entry take turns on one player, so a slow spell of the machine falls on both
// medians rather than on one.
void timeToFirstAudio(test::TempDir& dir) {
    const QString file = dir.file(QStringLiteral("tone.wav"));
    test::generateTone(file, {.seconds = 30.0});
    unspool::test::FakeVideoService service;
    const unspool::test::FakeAudioStream stream{251,
                                                150000,
                                                QFile(file).size(),
                                                QStringLiteral("/a251"),
                                                false,
                                                QStringLiteral(R"(audio/webm; codecs=\"opus\")")};
    service.streams({stream});
    service.serveFile(stream, file);

    AudioPlayer player(test::nullOutput());
    std::vector<double> streamed, local;
    for (int i = 0; i < 15; ++i) {
        // A fresh source each round, built before the clock starts, so no round reuses the object
        // of an earlier one.
        auto source = std::make_shared<unspool::YouTubeAudioSource>(
            unspool::test::kAudioVideoId, QStringLiteral("high"), std::nullopt, service.config());
        auto start = Clock::now();
        test::run(player.setAudioSource(source), 30s);
        player.play();
        test::waitForState(player, ProcessingState::ready);
        streamed.push_back(millisSince(start));
        player.pause();

        start = Clock::now();
        test::run(player.setAudioSource(std::make_shared<LocalFileSource>(file)), 30s);
        player.play();
        test::waitForState(player, ProcessingState::ready);
        local.push_back(millisSince(start));
        player.pause();
    }
    std::printf(
        "time to first audio, byte-range entry (resolution included): median %.1f ms (aim < 200 "
        "ms)\n",
        median(streamed));
    std::printf("time to first audio, local file (libmpv's own load):          median %.1f ms\n",
                median(local));
}

void relayThroughput() {
    // 268,435,456 bytes, so the printed rates, in millions of bytes, count about 268 MB for each
    // relay.
    constexpr qint64 size = 256 * 1024 * 1024;
    {
        ByteRangeBridge bridge;
        // The whole body is held in memory; the enclosing block releases it before the second
        // measurement begins.
        auto source = std::make_shared<test::MemoryRangeSource>(QByteArray(size, 'x'));
        std::printf(
            "relay through the bridge (memory source, 256 MB):   %.0f MB/s (aim >= 300 MB/s)\n",
            relayMegabytesPerSecond(bridge.add(source), size));
    }
    {
        unspool::test::FakeVideoService service;
        const unspool::test::FakeAudioStream stream{251, 150000, size, QStringLiteral("/a251")};
        service.streams({stream});
        service.serveGenerated(stream);
        ByteRangeBridge bridge;
        auto source = std::make_shared<unspool::YouTubeAudioSource>(
            unspool::test::kAudioVideoId, QStringLiteral("high"), std::nullopt, service.config());
        std::printf("relay host -> source -> bridge (256 MB):            %.0f MB/s\n",
                    relayMegabytesPerSecond(bridge.add(source), size));
    }
}

void residentWhilePlaying() {
    constexpr qint64 size = 300LL * 1000 * 1000;
    // The header's own 44 bytes come off the total, so header and samples together fill exactly
    // the size the stream declares. 300,000,000 still fits the 32-bit field.
    const QByteArray header = wavHeader(quint32(size - 44));
    unspool::test::FakeVideoService service;
    const unspool::test::FakeAudioStream stream{251, 150000, size, QStringLiteral("/a251"), true};
    service.streams({stream});
    test::FakeRoute route;
    route.headers.add("Content-Type", "audio/webm");
    // A WAV header, then noise: samples enough for about half an hour.
    route.generated = test::FakeRoute::Generated{
        size, [header](qint64 offset, qint64 length) {
            QByteArray bytes = test::FakeHttpServer::pattern(offset, length);
            // Lays the header over whatever part of the range falls in the first 44 bytes. A
            // request at offset 40 for 100 bytes gets header bytes 40 to 43 at positions 0 to 3;
            // one starting at 44 or later skips the loop.
            for (qint64 i = offset; i < std::min<qint64>(44, offset + length); ++i) {
                bytes[i - offset] = header[i];
            }
            return bytes;
        }};
    service.server.on("GET", stream.path, route);

    AudioPlayer player(test::nullOutput());
    // Read once the player exists, so its construction is not counted as growth.
    const long before = bench::residentKiB();
    long peak = before;
    QTimer sampler;
    QObject::connect(&sampler, &QTimer::timeout,
                     [&] { peak = std::max(peak, bench::residentKiB()); });
    // The timer fires only while the event loop runs, as it does during the waits below; a peak
    // shorter than 50 ms can be missed.
    sampler.start(50);
    const auto start = Clock::now();
    auto source = std::make_shared<unspool::YouTubeAudioSource>(
        unspool::test::kAudioVideoId, QStringLiteral("high"), std::nullopt, service.config());
    test::run(player.setAudioSource(source), 30s);
    player.play();
    // The samples last about 1,700 seconds at normal speed, so finishing within the 600 second
    // limit needs an output that doesn't keep real time. On a timeout the figures are still
    // printed, with a mark.
    const bool completed = test::waitForState(player, ProcessingState::completed, 600s);
    std::printf(
        "resident memory while a 300 MB stream plays: %ld MiB before, %ld MiB at the peak "
        "(+%ld MiB; libmpv's demuxer cache is 8 MiB)%s, played in %.1f s\n",
        before / 1024, peak / 1024, (peak - before) / 1024, completed ? "" : " [did not complete]",
        millisSince(start) / 1000.0);
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QCoreApplication app(argc, argv);
    test::TempDir dir;
    timeToFirstAudio(dir);
    relayThroughput();
    // Runs last in the same process, so its starting figure includes whatever the earlier
    // measurements left resident; the growth is the number to compare.
    residentWhilePlaying();
    return 0;
}
