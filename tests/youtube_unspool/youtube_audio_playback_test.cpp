// A video id played through the whole chain: the byte-range source resolves
// from the fake video service, the player's bridge serves libmpv, and libmpv
// decodes what the fake media host sends.

#include "youtube_unspool/yt_audio_stream/youtube_audio_source.h"

#include "platform/audio/audio_error.h"
#include "platform/audio/audio_player.h"
#include "youtube_unspool/yt_audio_stream/download_stream.h"

#include "audio_service_kit.h"
#include "support/audio_player_kit.h"
#include "support/event_loop.h"
#include "support/temp_dir.h"
#include "support/test_audio.h"

#include <QFile>
#include <QtEndian>

#include <gtest/gtest.h>

#include <cmath>

namespace tunora::unspool {
namespace {

using namespace std::chrono_literals;
using test::FakeAudioStream;
using test::FakeVideoService;

// 16-bit mono samples at 8 kHz: 16000 bytes a second.
QString makeTone(const tunora::test::TempDir& dir, const QString& name, double seconds,
                 int rate = 8000, int frequency = 440) {
    const QString path = dir.file(name);
    tunora::test::generateTone(path,
                               {.seconds = seconds, .frequencyHz = frequency, .sampleRate = rate});
    return path;
}

// Each call makes a fresh source with nothing resolved yet, so the tests see the first resolution
// of the video id.
std::shared_ptr<YouTubeAudioSource> sourceFor(FakeVideoService& service) {
    return std::make_shared<YouTubeAudioSource>(test::kAudioVideoId, QStringLiteral("high"),
                                                std::nullopt, service.config());
}

FakeAudioStream streamOf(const QString& file, bool throttled) {
    // The listed size is the real size of the file; the seek test measures its byte window against
    // it.
    return FakeAudioStream{251, 150000, QFile(file).size(), QStringLiteral("/a251"), throttled,
                           // The service names no such container; libmpv reads the bytes.
                           QStringLiteral(R"(audio/webm; codecs=\"opus\")")};
}

// The service lists the file as its one audio-only stream and serves it.
FakeAudioStream serveTone(FakeVideoService& service, const QString& file, bool throttled) {
    // The same stream is listed and served, so the address the source resolves is the one that has
    // the file. Tests get it back to look up the ranges asked on its path.
    const FakeAudioStream stream = streamOf(file, throttled);
    service.streams({stream});
    service.serveFile(stream, file);
    return stream;
}

QList<qint64> rangeStarts(const FakeVideoService& service, const QString& path) {
    QList<qint64> starts;
    for (const QByteArray& range : service.rangesAsked(path)) {
        // Takes the number between "bytes=", six characters long, and the dash. For "bytes=10-20"
        // the dash is at index 8, so two characters from index 6 give 10; an open range such as
        // "bytes=10-" works the same way.
        starts << range.mid(6, range.indexOf('-') - 6).toLongLong();
    }
    return starts;
}

TEST(YouTubeAudioPlayback, AThrottledStreamPlaysAcrossTheRangeLimitToCompleted) {
    tunora::test::TempDir dir;
    const QString file = makeTone(dir, QStringLiteral("long.wav"), 660);  // 10.56 MB
    // Guards the premise: a file within the limit would fit in one range, and the test would never
    // cross a boundary.
    ASSERT_GT(QFile(file).size(), kThrottledRangeBytes);
    FakeVideoService service;
    const FakeAudioStream stream = serveTone(service, file, true);

    // Declared after the service and so destroyed before it, which keeps the server there for as
    // long as the player may still read.
    AudioPlayer player(tunora::test::nullOutput());
    ASSERT_TRUE(tunora::test::run(player.setAudioSource(sourceFor(service)), 30s).has_value());
    player.play();
    // 120 s is far less than the 660 s of tone, so the null output has to run faster than real
    // time.
    ASSERT_TRUE(tunora::test::waitForState(player, ProcessingState::completed, 120s));
    // Range ends are inclusive, so a first range of kThrottledRangeBytes bytes stops one byte
    // short of that offset and the next begins exactly on it.
    EXPECT_TRUE(rangeStarts(service, stream.path).contains(kThrottledRangeBytes))
        << service.rangesAsked(stream.path).join(", ").toStdString();
    // Later ranges must reuse the address already resolved; a second player request would mean the
    // video was resolved again.
    EXPECT_EQ(service.playerRequests(), 1u);
}

TEST(YouTubeAudioPlayback, ASeekToTheMiddleFetchesAMidFileRange) {
    tunora::test::TempDir dir;
    // 16 MB: more than loopback socket buffers hold ahead of the reader.
    const QString file = makeTone(dir, QStringLiteral("tone.wav"), 1000);
    FakeVideoService service;
    const FakeAudioStream stream = serveTone(service, file, false);

    AudioPlayer::Options options = tunora::test::nullOutput();
    options.demuxerBytes = 32 * 1024;  // so the middle is never read ahead
    AudioPlayer player(options);
    // Loading must finish first, so that the seek applies to an open file.
    tunora::test::run(player.setAudioSource(sourceFor(service)));
    player.seek(500s);
    player.play();
    ASSERT_TRUE(tunora::test::waitForState(player, ProcessingState::completed, 60s));
    const QList<qint64> starts = rangeStarts(service, stream.path);
    // Second 500 of 1000 lies near byte 8,000,000 of 16,000,000. The accepted window, about 5.3 to
    // 10.7 million, leaves room for a demuxer that starts reading somewhat before or after the
    // exact position.
    EXPECT_TRUE(std::any_of(starts.begin(), starts.end(), [&](qint64 start) {
        return start > stream.size / 3 && start < stream.size * 2 / 3;
    })) << service.rangesAsked(stream.path).join(", ").toStdString();
}

TEST(YouTubeAudioPlayback, ASlowFirstResolutionOutlastsTheNetworkTimeOut) {
    tunora::test::TempDir dir;
    const QString file = makeTone(dir, QStringLiteral("tone.wav"), 2);
    FakeVideoService service;
    const FakeAudioStream stream = serveTone(service, file, false);
    auto watch = test::page(test::watchPageHtml());
    watch.delay = 6s;  // past libmpv's 5 s network time-out
    // Replaces the service's own watch page, so it has to be set before the player begins to load.
    service.server.on("GET", QStringLiteral("/watch"), watch);

    AudioPlayer player(tunora::test::nullOutput());
    ASSERT_TRUE(tunora::test::run(player.setAudioSource(sourceFor(service)), 30s).has_value());
    player.play();
    ASSERT_TRUE(tunora::test::waitForState(player, ProcessingState::completed));
}

// The parameter is the HTTP status with which the media host answers.
class UpstreamFailure : public ::testing::TestWithParam<int> {};

TEST_P(UpstreamFailure, IsAPlaybackErrorWithItsMessage) {
    FakeVideoService service;
    // No file stands behind this stream. The video still resolves, with 100000 as its listed size,
    // so the failure can only come from the media request.
    const FakeAudioStream stream{251, 150000, 100000, QStringLiteral("/a251")};
    service.streams({stream});
    service.failMedia(stream, GetParam());
    AudioPlayer player(tunora::test::nullOutput());
    // Attached before loading, so that it is listening when the error is reported.
    tunora::test::PlaybackEventLog log(player);
    const QString expected = QStringLiteral("Failed to load audio: %1").arg(GetParam());
    try {
        tunora::test::run(player.setAudioSource(sourceFor(service)));
        ADD_FAILURE() << "loaded";
    } catch (const AudioError& e) {
        EXPECT_EQ(e.message(), expected);
    }
    // The error event may still be queued when the load has already thrown, so the loop is drained
    // before the log is read.
    tunora::test::drainEvents();
    // The failure reaches the caller once as an exception and the event log once; comparing the
    // whole list catches a duplicate.
    EXPECT_EQ(log.errors(), QStringList{expected});
    EXPECT_TRUE(tunora::test::waitForState(player, ProcessingState::idle));
}

INSTANTIATE_TEST_SUITE_P(Statuses, UpstreamFailure, ::testing::Values(500, 403));

// The samples of a WAV file as libmpv's PCM output writes it: 16-bit or
// 32-bit float, the first channel.
struct Pcm {
    // Stays 0 when no "fmt " chunk is found, which the test checks before dividing by it.
    int rate = 0;
    // Integer samples are scaled to the range from -1 to 1, as float samples usually are.
    std::vector<double> samples;
};

Pcm readWav(const QString& path) {
    QFile file(path);
    // If the file does not open, the bytes are empty, the loop below is skipped and an empty Pcm
    // is returned.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    Pcm pcm;
    int channels = 1, bits = 16, format = 1;
    // Skips "RIFF", the 4-byte length and "WAVE"; the first chunk begins at byte 12.
    qsizetype at = 12;
    while (at + 8 <= bytes.size()) {
        const QByteArray id = bytes.mid(at, 4);
        quint32 size = qFromLittleEndian<quint32>(bytes.constData() + at + 4);
        const char* body = bytes.constData() + at + 8;
        if (id == "fmt ") {
            format = qFromLittleEndian<quint16>(body);
            channels = qFromLittleEndian<quint16>(body + 2);
            pcm.rate = int(qFromLittleEndian<quint32>(body + 4));
            bits = qFromLittleEndian<quint16>(body + 14);
            // 0xFFFE marks the extensible layout, where the actual format code is the first two
            // bytes of the subformat at offset 24.
            if (format == 0xFFFE) {
                format = qFromLittleEndian<quint16>(body + 24);
            }
        } else if (id == "data") {
            // A header written before the end may leave the size unset.
            if (size == 0 || size == 0xFFFFFFFF || at + 8 + size > quint32(bytes.size())) {
                size = quint32(bytes.size() - at - 8);
            }
            // A frame holds one sample of every channel, so stepping by it while reading at its
            // start picks the first channel: 16-bit stereo moves 4 bytes and reads 2.
            const int frame = channels * bits / 8;
            for (quint32 i = 0; i + frame <= size; i += frame) {
                // Format 3 is IEEE float. It has to be tested before the plain 32-bit case, which
                // would read the same bytes as integers.
                if (format == 3 && bits == 32) {
                    float value;
                    std::memcpy(&value, body + i, 4);
                    pcm.samples.push_back(value);
                } else if (bits == 16) {
                    pcm.samples.push_back(qFromLittleEndian<qint16>(body + i) / 32768.0);
                } else if (bits == 32) {
                    pcm.samples.push_back(qFromLittleEndian<qint32>(body + i) / 2147483648.0);
                }
            }
            break;
        }
        // Chunks are padded to an even length that their size leaves out: a size of 5 moves on by
        // 8 + 5 + 1 = 14 bytes.
        at += 8 + size + (size & 1);
    }
    return pcm;
}

TEST(YouTubeAudioPlayback, ThePcmPlayedIsTheToneAtItsLength) {
    tunora::test::TempDir dir;
    const QString file = makeTone(dir, QStringLiteral("tone.m4a"), 2.0, 44100, 440);
    FakeVideoService service;
    // serveTone would list the type set by streamOf, so the type is changed first and the stream
    // then listed and served by hand.
    FakeAudioStream stream = streamOf(file, false);
    stream.mimeType = QStringLiteral(R"(audio/mp4; codecs=\"mp4a.40.2\")");
    service.streams({stream});
    service.serveFile(stream, file);
    const QString output = dir.file(QStringLiteral("played.wav"));
    {
        AudioPlayer player(tunora::test::pcmOutput(output));
        tunora::test::run(player.setAudioSource(sourceFor(service)));
        player.play();
        ASSERT_TRUE(tunora::test::waitForState(player, ProcessingState::completed, 60s));
    }  // closing libmpv finishes the file
    const Pcm pcm = readWav(output);
    ASSERT_GT(pcm.rate, 0);
    const double seconds = double(pcm.samples.size()) / pcm.rate;
    EXPECT_NEAR(seconds, 2.0, 0.1);
    // The frequency from the rising zero crossings of the steady middle.
    const std::size_t from = pcm.samples.size() / 4, to = pcm.samples.size() * 3 / 4;
    int crossings = 0;
    for (std::size_t i = from + 1; i < to; ++i) {
        // A sine rises through zero once a period, so counting only this direction gives whole
        // periods. Zero belongs to the upper side, so a sample of exactly 0 is not counted twice.
        if (pcm.samples[i - 1] < 0 && pcm.samples[i] >= 0) {
            ++crossings;
        }
    }
    // Crossings divided by the length of the section in seconds. With 88200 samples at 44100 Hz
    // the middle half has 44100, one second, so 440 crossings mean 440 Hz.
    const double frequency = crossings / (double(to - from) / pcm.rate);
    EXPECT_NEAR(frequency, 440.0, 440.0 * 0.02);
}

}  // namespace
}  // namespace tunora::unspool
