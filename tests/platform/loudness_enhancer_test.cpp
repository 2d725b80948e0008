// The loudness-gain effect as libmpv plays it: what the PCM output captures
// with the gain on and off.

#include "platform/audio/loudness_enhancer.h"

#include "platform/audio/audio_error.h"
#include "platform/audio/audio_player.h"

#include "support/audio_player_kit.h"
#include "support/event_loop.h"
#include "support/temp_dir.h"
#include "support/test_audio.h"

#include <QFile>
#include <QtEndian>

#include <gtest/gtest.h>

#include <cmath>

namespace tunora {
namespace {

using namespace std::chrono_literals;
using test::run;

// The root mean square of the 16-bit samples after the WAV header.
double rmsOf(const QString& pcmFile) {
    QFile file(pcmFile);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll().mid(44);
    double sum = 0;
    const qsizetype count = bytes.size() / 2;
    for (qsizetype i = 0; i < count; ++i) {
        const double sample = qFromLittleEndian<qint16>(bytes.constData() + 2 * i);
        sum += sample * sample;
    }
    return count > 0 ? std::sqrt(sum / double(count)) : 0.0;
}

double playedRms(const QString& tone, const QString& pcmFile, bool enabled, double gain) {
    AudioPlayer player(test::pcmOutput(pcmFile));
    LoudnessEnhancer effect(player);
    run(effect.setEnabled(enabled));
    run(effect.setTargetGain(gain));
    run(player.setAudioSource(std::make_shared<LocalFileSource>(tone)), 20s);
    player.play();
    EXPECT_TRUE(test::waitForState(player, ProcessingState::completed));
    return rmsOf(pcmFile);
}

TEST(LoudnessEnhancerPlayback, TheTargetGainRaisesWhatIsPlayed) {
    test::TempDir dir;
    // A sine at an eighth of full scale: 6 dB more stays below the limit.
    const QString tone = dir.file(QStringLiteral("tone.wav"));
    test::generateTone(tone, {.seconds = 0.5, .frequencyHz = 440, .sampleRate = 8000});

    const double plain = playedRms(tone, dir.file(QStringLiteral("plain.pcm")), false, 6.0);
    const double raised = playedRms(tone, dir.file(QStringLiteral("raised.pcm")), true, 6.0);
    ASSERT_GT(plain, 100.0);
    // 6 dB is twice the amplitude; the limiter's look-ahead and its first
    // milliseconds take a little of it.
    EXPECT_GT(raised / plain, 1.7);
    EXPECT_LT(raised / plain, 2.1);
}

TEST(LoudnessEnhancerPlayback, AFilterChainLibmpvCannotReadFails) {
    AudioPlayer player(test::nullOutput());
    EXPECT_THROW(run(player.setAudioFilters("@x:lavfi=[")), AudioError);
    run(player.setAudioFilters(LoudnessEnhancer::filterChain(true, 3.0)));
    run(player.setAudioFilters({}));
}

TEST(LoudnessEnhancerPlayback, AFilterChangeStillWaitingEndsWhenThePlayerGoes) {
    auto player = std::make_unique<AudioPlayer>(test::nullOutput());
    Task<> waiting = player->setAudioFilters(LoudnessEnhancer::filterChain(true, 3.0));
    player.reset();
    EXPECT_THROW(run(std::move(waiting)), AudioError);
}

}  // namespace
}  // namespace tunora
