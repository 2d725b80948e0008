/*
 * Turns the enabled flag and gain into a libmpv filter chain; each setter stores its value first,
 * then sends the chain built from both.
 */
#include "platform/audio/loudness_enhancer.h"

#include "platform/audio/audio_player_interface.h"

#include <cmath>

namespace tunora {

LoudnessEnhancer::LoudnessEnhancer(AudioPlayerInterface& player) : player_(player) {}

QByteArray LoudnessEnhancer::filterChain(bool enabled, double decibels) {
    if (!enabled || decibels == 0.0 || !std::isfinite(decibels)) {
        return {};
    }
    // The gain is written with two decimals: 6 gives volume=6.00dB, and -3.456 gives
    // volume=-3.46dB.
    return "@loudness:lavfi=[volume=volume=" + QByteArray::number(decibels, 'f', 2) +
           "dB:precision=float,alimiter=level=0]";
}

Task<> LoudnessEnhancer::setEnabled(bool enabled) {
    enabled_ = enabled;
    co_await apply();
}

Task<> LoudnessEnhancer::setTargetGain(double decibels) {
    targetGain_ = decibels;
    co_await apply();
}

Task<> LoudnessEnhancer::apply() {
    QByteArray chain = filterChain(enabled_, targetGain_);
    co_await player_.setAudioFilters(std::move(chain));
}

}  // namespace tunora
