#pragma once

// LoudnessEnhancer: the loudness-gain effect of the player's audio pipeline.
// Enabled with a target gain in dB, it raises the signal by that gain and
// keeps the peaks below full scale, so a quiet song gets louder without
// clipping. On libmpv this is the filter chain
//   @loudness:lavfi=[volume=volume=<gain>dB:precision=float,alimiter=level=0]
// (FFmpeg's volume and look-ahead limiter, which libmpv's lavfi filter
// runs); disabled, or with a gain of zero, the chain is empty.
//
// Both setters complete when the player has taken the new chain and fail as
// AudioPlayerInterface::setAudioFilters() does; the fields keep the value
// asked for either way, and the next setter sends it again.

#include "platform/async/task.h"

#include <QByteArray>

namespace tunora {

class AudioPlayerInterface;

class LoudnessEnhancer {
  public:
    // The player must outlive the effect.
    explicit LoudnessEnhancer(AudioPlayerInterface& player);

    bool enabled() const noexcept { return enabled_; }
    double targetGain() const noexcept { return targetGain_; }

    Task<> setEnabled(bool enabled);
    Task<> setTargetGain(double decibels);

    // The chain for these settings.
    static QByteArray filterChain(bool enabled, double decibels);

  private:
    Task<> apply();

    AudioPlayerInterface& player_;
    bool enabled_ = false;
    double targetGain_ = 0.0;
};

}  // namespace tunora
