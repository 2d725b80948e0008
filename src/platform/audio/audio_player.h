#pragma once

// AudioPlayer: the audio player with a playlist, over libmpv.
//
// Threads: everything here runs on the Qt event loop. libmpv decodes on its
// own threads and signals through its wakeup callback, which only posts a
// queued call; that call drains libmpv's events (mpv_wait_event with no
// wait) on the loop. Commands go to libmpv asynchronously and in order.
//
// The queue: the player keeps its own list of entries and libmpv's playlist
// in the same order at every moment a command is issued: each edit is
// applied to the list and sent as the libmpv commands with the same effect
// (libmpv can only append, so an insertion is an append and a move). libmpv
// names each playlist entry by an id; the current entry is found by that id,
// never by a position that an edit in flight could make stale.
//
// Byte-range entries reach libmpv through a ByteRangeBridge address; before
// libmpv opens one (its on_load hook) the player lets the bridge ask the
// source for the first range, so a slow first resolution cannot run into
// libmpv's network time-out. A stop, a pause while loading or a start of
// another entry lets libmpv past that wait at once; the bridge keeps what
// the source answers for the entry's next load.
//
// A failed entry: the player stays on it, idle, and reports the error;
// libmpv's own move to the next playlist entry after a failure is undone
// before that entry is opened. play() loads the failed entry again.
//
// States: loading from a start until libmpv's file-loaded, buffering while
// paused-for-cache, completed on eof-reached (which needs keep-open), idle
// after a stop or when libmpv idles. The playing flag is the caller's wish
// (play/pause), not libmpv's pause property.
//
// libmpv's quirks met: its first start after initialisation plays the first
// entry whatever playlist-play-index asked, unless playlist-start names it;
// cache-on-disk needs a cache-dir; the bundled ytdl_hook script would run on
// every failed address, so scripts and ytdl are off.
//
// Starting later: with Options::startLater the constructor loads nothing and
// start() loads libmpv (which pulls in a few hundred libraries); until then
// every edit applies to the queue at once and what it asks of libmpv waits,
// in order, for the start. A load waits as long, and so do audio filters.
//
// Error contract: the constructor (or start(), when starting later) throws
// AudioError when libmpv cannot be loaded or started (and the constructor
// HttpError when the bridge cannot listen); after a failed start every load
// and filter change fails with that error, and what waited is told it. Loading
// failures reach setAudioSources() callers as AudioError; every failure of an
// entry while it loads or plays is also a PlaybackEvent with an error. Index
// arguments out of range throw ProgramError.

#include "platform/async/stream.h"
#include "platform/audio/audio_player_interface.h"
#include "platform/audio/audio_source.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

struct mpv_handle;
struct mpv_event;
struct mpv_node;

namespace tunora {

class ByteRangeBridge;
struct MpvLibrary;

class AudioPlayer final : public QObject, public AudioPlayerInterface {
  public:
    struct Options {
        // libmpv's audio output: "null" with untimedOutput for tests (plays
        // faster than real time), "pcm" with pcmFile to capture what played.
        QByteArray audioOutput;
        bool untimedOutput = false;
        QString pcmFile;
        QByteArray title = "Tunora Music";
        qint64 demuxerBytes = 8388608;
        int networkTimeoutSeconds = 5;
        bool prefetchPlaylist = true;
        // Where libmpv's disk cache goes; the per-user cache folder when empty.
        QString cacheDir;
        // Forwarded to libmpv's log at this level ("warn", "v", …); empty: none.
        QByteArray logLevel = "warn";
        // Load libmpv in start() rather than in the constructor.
        bool startLater = false;
        // The libmpv files to try, in order; MpvLibrary's usual ones when empty.
        QStringList library;
    };

    AudioPlayer();
    explicit AudioPlayer(Options options);
    ~AudioPlayer() override;
    AudioPlayer(const AudioPlayer&) = delete;
    AudioPlayer& operator=(const AudioPlayer&) = delete;

    // Loads libmpv and starts it, then sends what was asked meanwhile; does
    // nothing once started. Throws AudioError when libmpv cannot be loaded or
    // started, then and at every later call.
    void start();
    bool started() const noexcept { return handle_ != nullptr; }

    // Replaces the queue and loads the entry at `initialIndex` at
    // `initialPosition`, paused unless play() was called; completes with its
    // duration once libmpv has loaded it. Fails with AudioError when it
    // cannot be loaded, or "Loading interrupted" when another load or a stop
    // comes first. An empty list clears the queue.
    Task<std::optional<Milliseconds>> setAudioSources(
        AudioQueue sources, int initialIndex = 0,
        Milliseconds initialPosition = Milliseconds(0)) override;
    Task<std::optional<Milliseconds>> setAudioSource(AudioSourcePtr source) override;

    void play() override;
    // While an entry loads, pausing also stops the load (as stop() does,
    // but a caller of setAudioSources() goes on waiting); play() loads it
    // again.
    void pause() override;
    // Stops playing and unloads the current entry; the queue and the current
    // index stay, and play() loads the current entry again.
    void stop() override;
    // To `position` (the start when absent) of the entry at `index` (the
    // current one when absent). Without an index, while the current entry
    // has not yet loaded since it became current, nothing happens: the
    // position was one of the entry before, and the new one starts at 0.
    void seek(std::optional<Milliseconds> position,
              std::optional<int> index = std::nullopt) override;
    // Nothing happens without a next (previous) entry, unless looping all.
    void seekToNext() override;
    void seekToPrevious() override;
    bool hasNext() const override;
    bool hasPrevious() const override;

    void addAudioSource(AudioSourcePtr source) override;
    void addAudioSources(AudioQueue sources) override;
    // Before the entry at `index`; `index` may be the queue's length.
    void insertAudioSource(int index, AudioSourcePtr source) override;
    void insertAudioSources(int index, AudioQueue sources) override;
    // Afterwards the entry is at `to`.
    void moveAudioSource(int from, int to) override;
    void removeAudioSourceAt(int index) override;
    // The entries [start, end).
    void removeAudioSourceRange(int start, int end) override;
    void clearAudioSources() override;

    void setLoopMode(LoopMode mode) override;
    // Shuffling keeps the current entry first and puts the others in a random
    // order; switching it off puts every entry back in the order it had.
    void setShuffleModeEnabled(bool enabled) override;
    // libmpv's "af" property; a chain it cannot parse fails with AudioError.
    Task<> setAudioFilters(QByteArray filters) override;

    const AudioQueue& queue() const noexcept override { return queueValue_; }
    std::optional<int> currentIndex() const noexcept override { return currentIndexValue_; }
    PlayerState playerState() const noexcept override { return state_; }
    bool playing() const noexcept override { return state_.playing; }
    ProcessingState processingState() const noexcept override { return state_.processingState; }
    Milliseconds position() const noexcept override { return position_; }
    Milliseconds bufferedPosition() const noexcept override { return buffered_; }
    std::optional<Milliseconds> duration() const noexcept override { return duration_; }
    LoopMode loopMode() const noexcept override { return loopMode_; }
    bool shuffleModeEnabled() const noexcept override { return shuffle_; }

    // Replaying streams; buffered position and duration give distinct values.
    ValueStream<AudioQueue> queueStream() const override { return queueStream_; }
    ValueStream<std::optional<int>> currentIndexStream() const override {
        return currentIndexStream_;
    }
    ValueStream<PlayerState> playerStateStream() const override { return stateStream_; }
    ValueStream<Milliseconds> positionStream() const override { return positionStream_; }
    ValueStream<Milliseconds> bufferedPositionStream() const override { return bufferedStream_; }
    ValueStream<std::optional<Milliseconds>> durationStream() const override {
        return durationStream_;
    }
    ValueStream<bool> shuffleModeEnabledStream() const override { return shuffleStream_; }
    ValueStream<LoopMode> loopModeStream() const override { return loopModeStream_; }
    BroadcastStream<PlaybackEvent> playbackEventStream() const override { return eventStream_; }

    // The addresses of libmpv's own playlist, in its order, read from libmpv
    // now (for diagnostics and tests). The address of a byte-range entry is
    // its bridge address.
    QStringList mpvPlaylist() const;
    // The position in libmpv's playlist of the entry libmpv plays, read now.
    std::optional<int> mpvPlayingIndex() const;
    // The address libmpv is given for an entry of the queue.
    QString addressOf(int index) const;
    // libmpv commands and properties not yet answered, or waiting for the start.
    std::size_t pendingCommands() const noexcept {
        return replies_.size() + beforeStart_.size() + propertiesBeforeStart_.size();
    }
    ByteRangeBridge& bridge() noexcept { return *bridge_; }

  private:
    struct Slot;
    struct LoadWaiter;
    struct CommandReply;
    using SlotPtr = std::shared_ptr<Slot>;
    using Reply = std::function<void(int error, const mpv_node* result)>;

    void startLibmpv();
    void finishCommandWaiters(const QString& failure);
    static void wakeup(void* context);
    void drain();
    void handle(const mpv_event& event);
    void onPropertyChange(const char* name, int format, void* data);
    void onStartFile(std::int64_t entryId);
    void onFileLoaded();
    void onEndFile(std::int64_t entryId, int reason, int error);
    void onHook(std::uint64_t hookId);

    // False when libmpv did not take the command (the reply never comes).
    bool command(std::vector<QByteArray> args, Reply reply = {});
    void setMpvProperty(const char* name, const QByteArray& value);
    void appendToMpv(const SlotPtr& slot);
    SlotPtr makeSlot(AudioSourcePtr source);
    void releaseSlot(const SlotPtr& slot);
    void mirrorMove(int from, int to);
    void reorderTo(const std::vector<SlotPtr>& order);
    void playIndex(int index);
    // Tells libmpv to stop (keeping its playlist) and marks the player idle.
    void unload();
    // The pending on_load hook, no longer pending; nothing when none is.
    std::optional<std::uint64_t> takePendingHook();
    // A reply that runs `then` and lets libmpv past the on_load hook `hook`:
    // sent with a command, libmpv leaves the hook having taken the command.
    Reply continuingHook(std::optional<std::uint64_t> hook, Reply then = {});
    int indexOf(const Slot* slot) const;
    void checkIndex(int index, int limit, const char* what) const;

    void publishQueue();
    void publishIndex();
    void setProcessingState(ProcessingState state);
    void setPlaying(bool playing);
    void publishState();
    void emitError(const QString& message);
    void failLoad(const QString& message);

    const MpvLibrary* api_ = nullptr;         // once started
    std::unique_ptr<MpvLibrary> ownLibrary_;  // when Options::library names one
    Options options_;
    std::unique_ptr<ByteRangeBridge> bridge_;
    struct HandleDeleter {
        const MpvLibrary* api;
        void operator()(mpv_handle* handle) const;
    };
    std::unique_ptr<mpv_handle, HandleDeleter> handle_;

    std::vector<SlotPtr> slots_;              // libmpv's playlist order
    std::vector<SlotPtr> unshuffledOrder_;    // the order before shuffling
    SlotPtr current_;                         // the entry libmpv plays (or is to play)
    SlotPtr loadedSlot_;                      // the entry libmpv loaded last
    std::optional<int> removedCurrentIndex_;  // where a removed current entry was
    bool stopped_ = true;                     // no entry loaded (idle)
    bool eof_ = false;
    bool pausedForCache_ = false;
    bool loaded_ = false;
    bool awaitingStart_ = false;  // a start asked of libmpv, not yet begun
    // playlist-play-index commands libmpv has not yet answered.
    int startsInFlight_ = 0;
    // An entry failed and no start was asked of libmpv since: an entry it
    // begins by itself (its move past the failed one) is not taken up.
    bool holdAfterFailure_ = false;
    // The on_load hook libmpv waits on while the bridge prepares an entry.
    struct PendingHook {
        std::uint64_t id;
        QByteArray address;
    };
    std::optional<PendingHook> pendingHook_;
    std::atomic<bool> drainQueued_{false};
    std::shared_ptr<LoadWaiter> loadWaiter_;
    // Callers of setAudioFilters() waiting for libmpv's answer; told when
    // the player goes first.
    std::vector<std::weak_ptr<CommandReply>> commandWaiters_;
    struct PendingSeek {
        SlotPtr slot;
        Milliseconds position;
    };
    std::optional<PendingSeek> pendingSeek_;

    // What was asked of libmpv before it started (beside the playlist, which
    // the start builds from the queue), and why it could not start.
    std::vector<std::pair<const char*, QByteArray>> propertiesBeforeStart_;
    std::vector<std::function<void()>> beforeStart_;
    std::optional<QString> startFailure_;

    std::uint64_t nextReply_ = 1;
    std::unordered_map<std::uint64_t, Reply> replies_;

    AudioQueue queueValue_;
    std::optional<int> currentIndexValue_;
    PlayerState state_;
    Milliseconds position_{0};
    Milliseconds buffered_{0};
    std::optional<Milliseconds> duration_;
    LoopMode loopMode_ = LoopMode::off;
    bool shuffle_ = false;

    ValueStream<AudioQueue> queueStream_{AudioQueue{}};
    ValueStream<std::optional<int>> currentIndexStream_{std::optional<int>()};
    ValueStream<PlayerState> stateStream_{PlayerState{}};
    ValueStream<Milliseconds> positionStream_{Milliseconds(0)};
    ValueStream<Milliseconds> bufferedStream_{Milliseconds(0)};
    ValueStream<std::optional<Milliseconds>> durationStream_{std::optional<Milliseconds>()};
    ValueStream<bool> shuffleStream_{false};
    ValueStream<LoopMode> loopModeStream_{LoopMode::off};
    BroadcastStream<PlaybackEvent> eventStream_;
};

}  // namespace tunora
