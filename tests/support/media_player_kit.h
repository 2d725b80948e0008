#pragma once

// The playback service's test kit: a recording fake of the audio player, a
// stand-in for the byte-range entries, and answers of the fake music
// service's watch-next and playlist endpoints.

#include "platform/audio/audio_player_interface.h"
#include "platform/value/value.h"

#include <QString>
#include <QStringList>

#include <coroutine>
#include <memory>
#include <optional>

namespace tunora::services::test {

struct GateState {
    bool open = false;
    std::coroutine_handle<> waiter;
};

// A door a coroutine waits at until a test opens it.
class Gate {
  public:
    bool isOpen() const { return state_->open; }
    bool hasWaiter() const { return bool(state_->waiter); }
    void open();

    struct Awaiter {
        GateState* state;  // the gate outlives its waiter
        bool await_ready() const noexcept;
        void await_suspend(std::coroutine_handle<> handle) noexcept;
        void await_resume() const noexcept {}
    };
    Awaiter wait() const { return Awaiter{state_.get()}; }

  private:
    std::shared_ptr<GateState> state_ = std::make_shared<GateState>();
};

// The byte-range entry of a song; it has no bytes to give.
class StreamEntry final : public ByteRangeSource {
  public:
    StreamEntry(QString videoId, QString quality, MediaItem item);
    Task<ByteRangeResponse> request(std::optional<qint64> start,
                                    std::optional<qint64> end) override;
    const QString videoId;
    const QString quality;
};

// Keeps a queue and an index as the real player does (an insertion before
// the current entry moves the index; an empty queue has none), publishes
// them in the same order (queue, then index when it changed), and records
// every call as a line: "pause", "stop", "clear", "set <ids>", "play",
// "add <ids>", "insert <at> <ids>", "loop <mode>", "seek <ms>",
// "filters <chain>".
class RecordingAudioPlayer final : public AudioPlayerInterface {
  public:
    QStringList calls;
    // Loads wait until finishLoad() when set; a later load, stop or clear
    // interrupts a waiting one with "Loading interrupted", as on libmpv.
    bool holdLoads = false;
    // The next load fails with this message.
    std::optional<QString> loadFailure;

    void finishLoad();
    bool loadWaiting() const { return bool(pending_) && pending_->waiter; }

    // The player moving on by itself (the end of an entry, a skip).
    void moveTo(std::optional<int> index);
    // Published as a state and, as the real player does, as an event.
    void setProcessingState(ProcessingState state);
    void setPosition(Milliseconds position);
    void setBuffered(Milliseconds buffered);
    void setDuration(std::optional<Milliseconds> duration);
    void failPlayback(const QString& message);

    // The video ids of the queue, in order.
    QStringList ids() const;
    // The media ids of the entries, joined with ",".
    static QString idsOf(const AudioQueue& sources);

    Task<std::optional<Milliseconds>> setAudioSources(
        AudioQueue sources, int initialIndex = 0,
        Milliseconds initialPosition = Milliseconds(0)) override;
    Task<std::optional<Milliseconds>> setAudioSource(AudioSourcePtr source) override;
    void play() override;
    void pause() override;
    void stop() override;
    void seek(std::optional<Milliseconds> position,
              std::optional<int> index = std::nullopt) override;
    void seekToNext() override;
    void seekToPrevious() override;
    bool hasNext() const override;
    bool hasPrevious() const override;
    void addAudioSource(AudioSourcePtr source) override;
    void addAudioSources(AudioQueue sources) override;
    void insertAudioSource(int index, AudioSourcePtr source) override;
    void insertAudioSources(int index, AudioQueue sources) override;
    void moveAudioSource(int from, int to) override;
    void removeAudioSourceAt(int index) override;
    void removeAudioSourceRange(int start, int end) override;
    void clearAudioSources() override;
    void setLoopMode(LoopMode mode) override;
    void setShuffleModeEnabled(bool enabled) override;
    Task<> setAudioFilters(QByteArray filters) override;

    const AudioQueue& queue() const noexcept override { return queue_; }
    std::optional<int> currentIndex() const noexcept override { return index_; }
    PlayerState playerState() const noexcept override { return state_; }
    bool playing() const noexcept override { return state_.playing; }
    ProcessingState processingState() const noexcept override { return state_.processingState; }
    Milliseconds position() const noexcept override { return position_; }
    Milliseconds bufferedPosition() const noexcept override { return buffered_; }
    std::optional<Milliseconds> duration() const noexcept override { return duration_; }
    LoopMode loopMode() const noexcept override { return loopMode_; }
    bool shuffleModeEnabled() const noexcept override { return shuffle_; }

    ValueStream<AudioQueue> queueStream() const override { return queueStream_; }
    ValueStream<std::optional<int>> currentIndexStream() const override { return indexStream_; }
    ValueStream<PlayerState> playerStateStream() const override { return stateStream_; }
    ValueStream<Milliseconds> positionStream() const override { return positionStream_; }
    ValueStream<Milliseconds> bufferedPositionStream() const override { return bufferedStream_; }
    ValueStream<std::optional<Milliseconds>> durationStream() const override {
        return durationStream_;
    }
    ValueStream<bool> shuffleModeEnabledStream() const override { return shuffleStream_; }
    ValueStream<LoopMode> loopModeStream() const override { return loopModeStream_; }
    BroadcastStream<PlaybackEvent> playbackEventStream() const override { return eventStream_; }

  private:
    struct Load {
        std::coroutine_handle<> waiter;
        bool done = false;
        std::optional<QString> error;
    };
    void interruptLoad();
    void insertAt(int index, AudioQueue sources);
    void publish(std::optional<int> index);

    AudioQueue queue_;
    std::optional<int> index_;
    PlayerState state_;
    Milliseconds position_{0};
    Milliseconds buffered_{0};
    std::optional<Milliseconds> duration_;
    LoopMode loopMode_ = LoopMode::off;
    bool shuffle_ = false;
    std::shared_ptr<Load> pending_;

    ValueStream<AudioQueue> queueStream_{AudioQueue{}};
    ValueStream<std::optional<int>> indexStream_{std::optional<int>()};
    ValueStream<PlayerState> stateStream_{PlayerState{}};
    ValueStream<Milliseconds> positionStream_{Milliseconds(0)};
    ValueStream<Milliseconds> bufferedStream_{Milliseconds(0)};
    ValueStream<std::optional<Milliseconds>> durationStream_{std::optional<Milliseconds>()};
    ValueStream<bool> shuffleStream_{false};
    ValueStream<LoopMode> loopModeStream_{LoopMode::off};
    BroadcastStream<PlaybackEvent> eventStream_;
};

// A song map as the item parsers make it: "videoId", "title" "Song <id>",
// one artist and a 60-pixel thumbnail.
Map songMap(const QString& videoId);
List songList(const QStringList& videoIds);
// The "next" answer whose queue panel holds these videos.
Value watchNextAnswer(const QStringList& videoIds);
// The "browse" answer of a playlist page whose shelf holds these videos.
Value playlistSongsAnswer(const QStringList& videoIds);
// The "videoId"s of a list of song maps.
QStringList idsOf(const List& songs);

}  // namespace tunora::services::test
