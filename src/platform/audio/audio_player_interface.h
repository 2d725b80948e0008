#pragma once

// AudioPlayerInterface: what the playback service and the screens ask of an
// audio player with a playlist. AudioPlayer is the one over libmpv; the
// services tests drive a recording fake of it.
//
// The contract is AudioPlayer's (see audio_player.h): queue edits take effect
// at once and are published on the queue and index streams; index arguments
// out of range throw ProgramError; setAudioSources() completes once the
// entry is loaded and fails with AudioError when it cannot be.

#include "platform/async/stream.h"
#include "platform/audio/audio_source.h"

#include <QByteArray>

#include <chrono>
#include <optional>
#include <vector>

namespace tunora {

using Milliseconds = std::chrono::milliseconds;

enum class ProcessingState { idle, loading, buffering, ready, completed };
enum class LoopMode { off, one, all };

struct PlayerState {
    bool playing = false;
    ProcessingState processingState = ProcessingState::idle;
    friend bool operator==(const PlayerState&, const PlayerState&) = default;
};

// A change of the processing state or the current entry, or an error.
struct PlaybackEvent {
    ProcessingState processingState = ProcessingState::idle;
    // The current index at the moment of the event, in the queue published
    // last before it (streams deliver in the order of their adds).
    std::optional<int> currentIndex;
    // Set when an entry failed to load or play: the text to show.
    std::optional<QString> error;
};

using AudioQueue = std::vector<AudioSourcePtr>;

class AudioPlayerInterface {
  public:
    virtual ~AudioPlayerInterface();

    virtual Task<std::optional<Milliseconds>> setAudioSources(
        AudioQueue sources, int initialIndex = 0,
        Milliseconds initialPosition = Milliseconds(0)) = 0;
    virtual Task<std::optional<Milliseconds>> setAudioSource(AudioSourcePtr source) = 0;

    virtual void play() = 0;
    virtual void pause() = 0;
    virtual void stop() = 0;
    virtual void seek(std::optional<Milliseconds> position,
                      std::optional<int> index = std::nullopt) = 0;
    virtual void seekToNext() = 0;
    virtual void seekToPrevious() = 0;
    virtual bool hasNext() const = 0;
    virtual bool hasPrevious() const = 0;

    virtual void addAudioSource(AudioSourcePtr source) = 0;
    virtual void addAudioSources(AudioQueue sources) = 0;
    virtual void insertAudioSource(int index, AudioSourcePtr source) = 0;
    virtual void insertAudioSources(int index, AudioQueue sources) = 0;
    virtual void moveAudioSource(int from, int to) = 0;
    virtual void removeAudioSourceAt(int index) = 0;
    virtual void removeAudioSourceRange(int start, int end) = 0;
    virtual void clearAudioSources() = 0;

    virtual void setLoopMode(LoopMode mode) = 0;
    virtual void setShuffleModeEnabled(bool enabled) = 0;
    // Replaces the audio filter chain (libmpv's "af" syntax; empty: none).
    // Completes when the player has taken it; AudioError when it refuses it.
    virtual Task<> setAudioFilters(QByteArray filters) = 0;

    virtual const AudioQueue& queue() const noexcept = 0;
    virtual std::optional<int> currentIndex() const noexcept = 0;
    virtual PlayerState playerState() const noexcept = 0;
    virtual bool playing() const noexcept = 0;
    virtual ProcessingState processingState() const noexcept = 0;
    virtual Milliseconds position() const noexcept = 0;
    virtual Milliseconds bufferedPosition() const noexcept = 0;
    virtual std::optional<Milliseconds> duration() const noexcept = 0;
    virtual LoopMode loopMode() const noexcept = 0;
    virtual bool shuffleModeEnabled() const noexcept = 0;

    virtual ValueStream<AudioQueue> queueStream() const = 0;
    virtual ValueStream<std::optional<int>> currentIndexStream() const = 0;
    virtual ValueStream<PlayerState> playerStateStream() const = 0;
    virtual ValueStream<Milliseconds> positionStream() const = 0;
    virtual ValueStream<Milliseconds> bufferedPositionStream() const = 0;
    virtual ValueStream<std::optional<Milliseconds>> durationStream() const = 0;
    virtual ValueStream<bool> shuffleModeEnabledStream() const = 0;
    virtual ValueStream<LoopMode> loopModeStream() const = 0;
    virtual BroadcastStream<PlaybackEvent> playbackEventStream() const = 0;

  protected:
    AudioPlayerInterface() = default;
    AudioPlayerInterface(const AudioPlayerInterface&) = delete;
    AudioPlayerInterface& operator=(const AudioPlayerInterface&) = delete;
};

}  // namespace tunora
