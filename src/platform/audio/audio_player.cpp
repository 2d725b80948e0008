/*
 * Plays a queue of audio sources through libmpv and publishes its queue, index, position and state
 * as streams. slots_ is the player's own copy of libmpv's playlist: an edit sends an asynchronous
 * command and changes slots_ at once, so the next index is computed on the new order. Answers and
 * events come back through wakeup(), drain() and handle(), which settle the flags stopped_,
 * loaded_, eof_ and awaitingStart_ and resume waiting coroutines through the event loop.
 * Byte-range sources reach libmpv as addresses of the bridge, whose first range is prepared while
 * libmpv waits in its on_load hook.
 */
#include "platform/audio/audio_player.h"

#include "platform/audio/audio_error.h"
#include "platform/audio/byte_range_bridge.h"
#include "platform/audio/mpv_library.h"
#include "platform/audio/mpv_properties.h"
#include "platform/core/log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QPointer>
#include <QStandardPaths>

#include <algorithm>
#include <clocale>
#include <coroutine>
#include <random>

namespace tunora {
namespace {

const Logger& logger() {
    static const Logger log("AudioPlayer");
    return log;
}

const Logger& mpvLogger() {
    static const Logger log("AudioPlayer.mpv");
    return log;
}

// Rounds to the nearest millisecond: 1.2346 s gives 1235. A negative time gives 0, and so does
// NaN, since max() keeps its first argument when the comparison fails.
Milliseconds fromSeconds(double seconds) {
    return Milliseconds(std::llround(std::max(0.0, seconds) * 1000.0));
}

// A string that libmpv allocated, freed by its owner.
class MpvString {
  public:
    // Takes over the text, which may be null, and keeps a reference to the library, so the library
    // must outlive this object.
    MpvString(const MpvLibrary& api, char* text) : api_(api), text_(text) {}
    ~MpvString() {
        if (text_) {
            api_.free(text_);
        }
    }
    // A copy would free the same text a second time.
    MpvString(const MpvString&) = delete;
    MpvString& operator=(const MpvString&) = delete;
    QString toString() const { return text_ ? QString::fromUtf8(text_) : QString(); }
    explicit operator bool() const noexcept { return text_ != nullptr; }

  private:
    const MpvLibrary& api_;
    char* text_;
};

}  // namespace

// One entry of the queue. Entries are told apart by the pointer to their slot, not by source or
// address, so a source queued twice makes two entries that move and go separately.
struct AudioPlayer::Slot {
    AudioSourcePtr source;
    // What libmpv is given to open, in UTF-8: an absolute path for a local file, or the address
    // the bridge gave out.
    QByteArray address;
    // True when the bridge holds an entry for this address, which releaseSlot() must then remove.
    bool bridged = false;
    std::optional<std::int64_t> mpvId;  // libmpv's playlist entry id, once it has answered
};

// The caller of setAudioSources() waits here until its entry has loaded or
// failed, or another load or a stop took its place.
struct AudioPlayer::LoadWaiter {
    SlotPtr slot;
    std::coroutine_handle<> waiter;
    // Set by the first finish(); later calls change nothing, so the first outcome stands.
    bool done = false;
    std::optional<Milliseconds> duration;
    std::optional<QString> error;

    // Callers set `duration` or `error` before this, as the coroutine reads them when it resumes.
    // The resumption is posted, so the caller's code after the co_await does not run in the middle
    // of a queue edit or an event, and the posted function holds the state until then.
    static void finish(const std::shared_ptr<LoadWaiter>& self) {
        if (self->done) {
            return;
        }
        self->done = true;
        self->slot.reset();
        if (self->waiter) {
            postToLoop([self] { self->waiter.resume(); });
        }
    }

    // Holds the state by plain pointer: the awaiting coroutine keeps it alive,
    // and GCC 12 mishandles temporaries with destructors in co_await.
    struct Awaiter {
        LoadWaiter* state;
        // True when the wait ended before the co_await was reached. finish() then had no handle to
        // resume, so suspending would wait for ever.
        bool await_ready() const noexcept { return state->done; }
        void await_suspend(std::coroutine_handle<> handle) noexcept { state->waiter = handle; }
        void await_resume() const noexcept {}
    };
};

// The deleter carries the library's table because the function is loaded at run time. The empty
// handle of a player not yet started has a null table, which is fine: unique_ptr does not call its
// deleter for a null handle.
void AudioPlayer::HandleDeleter::operator()(mpv_handle* handle) const {
    api->terminateDestroy(handle);
}

// The answer to one command that a coroutine waits for. The failure text is
// made when the answer comes, so the waiter reads nothing of the player,
// which may be gone by the time it resumes.
struct AudioPlayer::CommandReply {
    std::coroutine_handle<> waiter;
    bool done = false;
    std::optional<QString> failure;

    // The first answer wins. When the closing player or a failed start has answered already, a
    // reply of libmpv that follows is ignored.
    static void finish(const std::shared_ptr<CommandReply>& self, std::optional<QString> failure) {
        if (self->done) {
            return;
        }
        self->done = true;
        self->failure = std::move(failure);
        if (self->waiter) {
            postToLoop([self] { self->waiter.resume(); });
        }
    }

    struct Awaiter {
        CommandReply* state;
        bool await_ready() const noexcept { return state->done; }
        void await_suspend(std::coroutine_handle<> handle) noexcept { state->waiter = handle; }
        void await_resume() const noexcept {}
    };
};

AudioPlayerInterface::~AudioPlayerInterface() = default;

AudioPlayer::AudioPlayer() : AudioPlayer(Options{}) {}

// Unless startLater is set, a failed start throws out of the constructor. The destructor does not
// run in that case, but start() has let go of the handle and told the waiters by then.
AudioPlayer::AudioPlayer(Options options)
    : options_(std::move(options)),
      bridge_(std::make_unique<ByteRangeBridge>()),
      handle_(nullptr, HandleDeleter{nullptr}) {
    if (!options_.startLater) {
        start();
    }
}

// The order matters: first libmpv stops calling back into this object, then the waiters are
// answered, and only then do the handle and the bridge go. The waiters resume later from the event
// loop and read their own shared state, not the player.
AudioPlayer::~AudioPlayer() {
    if (handle_) {
        api_->setWakeupCallback(handle_.get(), nullptr, nullptr);
    }
    failLoad(QStringLiteral("Loading interrupted"));
    finishCommandWaiters(QStringLiteral("The audio player was closed"));
    // libmpv ends its threads first, so no decoder asks the bridge any more.
    handle_.reset();
    bridge_.reset();
}

void AudioPlayer::finishCommandWaiters(const QString& failure) {
    // The list is emptied before anyone is answered. An entry that has expired belongs to a call
    // that is over and is skipped.
    for (const std::weak_ptr<CommandReply>& waiter : std::exchange(commandWaiters_, {})) {
        if (auto reply = waiter.lock()) {
            CommandReply::finish(reply, failure);
        }
    }
}

// Does nothing when libmpv runs already. After one failed start the stored message is thrown again
// without a new try. What was asked before the start is kept as properties, slots and queued
// calls, and sent below in that order.
void AudioPlayer::start() {
    if (handle_) {
        return;
    }
    if (startFailure_) {
        throw AudioError(*startFailure_);
    }
    try {
        if (options_.library.isEmpty()) {
            api_ = &MpvLibrary::load();
        } else {
            // api_ points into this object, which therefore has to live longer than the handle.
            // The destructor resets the handle in its body, before any member is destroyed.
            ownLibrary_ = std::make_unique<MpvLibrary>(MpvLibrary::loadFrom(options_.library));
            api_ = ownLibrary_.get();
        }
        startLibmpv();
    } catch (const AudioError& error) {
        // Nothing asked of the player before will be done: its waiters are
        // told, and every later start and command fails the same way.
        startFailure_ = error.message();
        handle_.reset();
        beforeStart_.clear();
        propertiesBeforeStart_.clear();
        failLoad(*startFailure_);
        finishCommandWaiters(*startFailure_);
        throw;
    }
    // libmpv starts from the player's state rather than from a replay of
    // every edit: a burst of moves right behind a start would race libmpv's
    // choice of the entry to begin with. Then the other commands, in order.
    for (const auto& [name, value] : std::exchange(propertiesBeforeStart_, {})) {
        setMpvProperty(name, value);
    }
    // The entries go in from first to last, so each has the same index in libmpv as in slots_.
    // playIndex() below relies on that.
    for (const SlotPtr& slot : slots_) {
        appendToMpv(slot);
    }
    if (!stopped_ && current_) {
        playIndex(indexOf(current_.get()));
    }
    // Each call goes through command() once more and, with the handle now set, is sent instead of
    // queued.
    for (auto& call : std::exchange(beforeStart_, {})) {
        call();
    }
}

// Options that libmpv must know when it initializes are set first, and a failure to initialize
// throws. The remaining settings are properties set afterwards, where a refusal is logged and the
// start goes on.
void AudioPlayer::startLibmpv() {
    // libmpv parses and prints numbers in the C locale only.
    std::setlocale(LC_NUMERIC, "C");
    mpv_handle* handle = api_->create();
    if (!handle) {
        throw AudioError(QStringLiteral("Could not create the libmpv player"));
    }
    // Owned from here on, so that a throw further down has the handle destroyed by start().
    handle_ = std::unique_ptr<mpv_handle, HandleDeleter>(handle, HandleDeleter{api_});
    api_->setOptionString(handle, mpv::kVideoTrack, "no");
    // No user scripts or configuration, and no helper program asked to
    // resolve an address that failed: every address is ours.
    api_->setOptionString(handle, mpv::kLoadScripts, "no");
    api_->setOptionString(handle, mpv::kYtdl, "no");
    if (!options_.audioOutput.isEmpty()) {
        api_->setOptionString(handle, mpv::kAudioOutput, options_.audioOutput.constData());
    }
    if (options_.untimedOutput) {
        api_->setOptionString(handle, "ao-null-untimed", "yes");
    }
    if (!options_.pcmFile.isEmpty()) {
        api_->setOptionString(handle, "ao-pcm-file", options_.pcmFile.toUtf8().constData());
    }
    // libmpv reports errors as negative numbers; zero and above mean success.
    if (const int error = api_->initialize(handle); error < 0) {
        throw AudioError(QStringLiteral("Could not start libmpv: ") +
                         QString::fromUtf8(api_->errorString(error)));
    }
    // libmpv keeps its disk cache in files it unlinks at once, in this folder.
    QString cacheDir = options_.cacheDir;
    if (cacheDir.isEmpty()) {
        cacheDir = QStandardPaths::writableLocation(QStandardPaths::CacheLocation) +
                   QStringLiteral("/audio");
    }
    // Created before libmpv is given the path, together with any missing parent folders.
    QDir().mkpath(cacheDir);
    const QByteArray cacheDirBytes = QFile::encodeName(cacheDir);
    const QByteArray timeout = QByteArray::number(options_.networkTimeoutSeconds);
    const QByteArray demuxerBytes = QByteArray::number(options_.demuxerBytes);
    // Idle mode keeps libmpv running with nothing to play, the pause keeps it silent until play(),
    // and keep-open holds the last entry at its end, so that the end shows up as a change of
    // eof-reached. The same byte limit is given for data ahead of the position and data behind it.
    const std::pair<const char*, QByteArray> settings[] = {
        {mpv::kVideoOutput, "null"},
        {mpv::kIdle, "yes"},
        {mpv::kPause, "yes"},
        {mpv::kKeepOpen, "yes"},
        {mpv::kNetworkTimeout, timeout},
        {mpv::kCache, "yes"},
        {mpv::kCacheDir, cacheDirBytes},
        {mpv::kCacheOnDisk, "yes"},
        {mpv::kTitle, options_.title},
        {mpv::kDemuxerMaxBytes, demuxerBytes},
        {mpv::kDemuxerMaxBackBytes, demuxerBytes},
        {mpv::kPrefetchPlaylist, options_.prefetchPlaylist ? "yes" : "no"},
    };
    for (const auto& [name, value] : settings) {
        if (const int error = api_->setPropertyString(handle, name, value.constData()); error < 0) {
            logger().warning(QStringLiteral("libmpv refused %1=%2: %3")
                                 .arg(QLatin1String(name), QString::fromUtf8(value),
                                      QString::fromUtf8(api_->errorString(error))));
        }
    }
    if (!options_.logLevel.isEmpty()) {
        api_->requestLogMessages(handle, options_.logLevel.constData());
    }
    // The format named here is the one onPropertyChange() reads the value in. Changing one without
    // the other makes that report count as unavailable.
    const std::pair<const char*, mpv_format> observed[] = {
        {mpv::kTimePos, MPV_FORMAT_DOUBLE},      {mpv::kDuration, MPV_FORMAT_DOUBLE},
        {mpv::kPause, MPV_FORMAT_FLAG},          {mpv::kPlaylistPlayingPos, MPV_FORMAT_INT64},
        {mpv::kPausedForCache, MPV_FORMAT_FLAG}, {mpv::kDemuxerCacheTime, MPV_FORMAT_DOUBLE},
        {mpv::kEofReached, MPV_FORMAT_FLAG},     {mpv::kIdleActive, MPV_FORMAT_FLAG},
    };
    for (const auto& [name, format] : observed) {
        api_->observeProperty(handle, 0, name, format);
    }
    // From now on libmpv halts before opening each entry until hookContinue() is called with the
    // id of that hook. Every path out of onHook() has to lead to that call, or playback stands
    // still.
    api_->hookAdd(handle, 0, mpv::kOnLoadHook, 50);
    // Set last, when the observers and the hook are in place. The callback gets this object as a
    // plain pointer, which is why the destructor clears it first.
    api_->setWakeupCallback(handle, &AudioPlayer::wakeup, this);
}

// Runs on a libmpv thread: only posts the drain to the loop, once until it runs.
void AudioPlayer::wakeup(void* context) {
    auto* self = static_cast<AudioPlayer*>(context);
    if (!self->drainQueued_.exchange(true)) {
        QMetaObject::invokeMethod(
            self,
            [self] {
                // Cleared before draining. An event that comes during the drain then queues
                // another one; cleared afterwards, that wake-up could be lost and its event left
                // lying.
                self->drainQueued_ = false;
                self->drain();
            },
            Qt::QueuedConnection);
    }
}

// Takes events until libmpv has none left, since one wake-up may stand for many. The zero time-out
// makes waitEvent() return at once, and the handle is checked again in each round.
void AudioPlayer::drain() {
    while (handle_) {
        // The event and all it points to are valid until the next waitEvent() call, so the
        // handlers read or copy what they need before they return.
        mpv_event* event = api_->waitEvent(handle_.get(), 0);
        if (!event || event->event_id == MPV_EVENT_NONE) {
            return;
        }
        // Caught for each event, so that one that fails does not keep the rest in the queue.
        try {
            handle(*event);
        } catch (...) {
            logger().error(QStringLiteral("Handling a libmpv event failed: ") +
                           describeException(std::current_exception()));
        }
    }
}

void AudioPlayer::handle(const mpv_event& event) {
    switch (event.event_id) {
        case MPV_EVENT_COMMAND_REPLY: {
            // The id was given out by command(), which stored the function to call under it.
            auto it = replies_.find(event.reply_userdata);
            if (it == replies_.end()) {
                return;
            }
            // Moved out and erased before the call, because the reply may send a command of its
            // own and so change the map.
            Reply reply = std::move(it->second);
            replies_.erase(it);
            if (reply) {
                const auto* data = static_cast<const mpv_event_command*>(event.data);
                // The result lies inside the event and must not be kept after the call. It is null
                // when libmpv sent no data.
                reply(event.error, data ? &data->result : nullptr);
            }
            return;
        }
        case MPV_EVENT_SET_PROPERTY_REPLY:
            // setMpvProperty() sends each property with reply id 0, so the log line can give the
            // error but not the property's name.
            if (event.error < 0) {
                logger().warning(QStringLiteral("libmpv refused a property: ") +
                                 QString::fromUtf8(api_->errorString(event.error)));
            }
            return;
        case MPV_EVENT_PROPERTY_CHANGE: {
            const auto* data = static_cast<const mpv_event_property*>(event.data);
            onPropertyChange(data->name, data->format, data->data);
            return;
        }
        case MPV_EVENT_START_FILE:
            onStartFile(static_cast<const mpv_event_start_file*>(event.data)->playlist_entry_id);
            return;
        case MPV_EVENT_FILE_LOADED: onFileLoaded(); return;
        case MPV_EVENT_END_FILE: {
            const auto* data = static_cast<const mpv_event_end_file*>(event.data);
            onEndFile(data->playlist_entry_id, data->reason, data->error);
            return;
        }
        case MPV_EVENT_HOOK: onHook(static_cast<const mpv_event_hook*>(event.data)->id); return;
        case MPV_EVENT_LOG_MESSAGE: {
            const auto* data = static_cast<const mpv_event_log_message*>(event.data);
            mpvLogger().debug(QStringLiteral("[%1] %2: %3")
                                  .arg(QLatin1String(data->level), QLatin1String(data->prefix),
                                       QString::fromUtf8(data->text).trimmed()));
            return;
        }
        default: return;
    }
}

// Turns the observed properties into position, duration, buffering and state. The processing state
// follows the cache and end flags only once an entry is loaded; until then `loading` stands,
// though the flags are remembered for later.
void AudioPlayer::onPropertyChange(const char* name, int format, void* data) {
    const QByteArrayView property(name);
    // libmpv reports a property it has no value for with no data. A flag then reads as false and a
    // number as nullopt.
    const bool has = data != nullptr && format != MPV_FORMAT_NONE;
    auto flag = [&] { return has && format == MPV_FORMAT_FLAG && *static_cast<int*>(data) != 0; };
    auto number = [&]() -> std::optional<double> {
        if (has && format == MPV_FORMAT_DOUBLE) {
            return *static_cast<double*>(data);
        }
        return std::nullopt;
    };
    if (property == mpv::kTimePos) {
        // With no value, as between two entries, the last position stays.
        if (const auto seconds = number()) {
            position_ = fromSeconds(*seconds);
            positionStream_.add(position_);
        }
    } else if (property == mpv::kDuration) {
        // Unlike the position, a missing duration is published as nullopt, so the length of an
        // earlier entry does not linger.
        std::optional<Milliseconds> value;
        if (const auto seconds = number()) {
            value = fromSeconds(*seconds);
        }
        if (value != duration_) {
            duration_ = value;
            durationStream_.add(duration_);
        }
    } else if (property == mpv::kDemuxerCacheTime) {
        if (const auto seconds = number()) {
            const Milliseconds value = fromSeconds(*seconds);
            if (value != buffered_) {
                buffered_ = value;
                bufferedStream_.add(buffered_);
            }
        }
    } else if (property == mpv::kPausedForCache) {
        pausedForCache_ = flag();
        // At the end of the entry `completed` stands, whatever the cache reports.
        if (loaded_ && !eof_ && !stopped_) {
            setProcessingState(pausedForCache_ ? ProcessingState::buffering
                                               : ProcessingState::ready);
        }
    } else if (property == mpv::kEofReached) {
        eof_ = flag();
        if (loaded_ && !stopped_) {
            if (eof_) {
                // The last position change may come after this one.
                double seconds = 0;
                // Asked directly, so that the final position is published before the state turns
                // to completed.
                if (api_->getProperty(handle_.get(), mpv::kTimePos, MPV_FORMAT_DOUBLE, &seconds) >=
                    0) {
                    position_ = fromSeconds(seconds);
                    positionStream_.add(position_);
                }
                setProcessingState(ProcessingState::completed);
            } else {
                // The end flag was taken back, for instance by a seek away from the end: the entry
                // goes on from whatever the cache flag says.
                setProcessingState(pausedForCache_ ? ProcessingState::buffering
                                                   : ProcessingState::ready);
            }
        }
    } else if (property == mpv::kIdleActive) {
        // A report of idleness sent before a start that was asked since is stale.
        if (flag() && !awaitingStart_) {
            stopped_ = true;
            loaded_ = false;
            setProcessingState(ProcessingState::idle);
        }
    }
    // "pause" and "playlist-playing-pos" are observed for libmpv's log only:
    // the playing flag is the user's wish, and the current entry is found by
    // its id (start-file), which no edit in flight can make stale.
}

// libmpv has begun an entry, either one that was asked for or the next one by its own advance.
// This is where the advance becomes visible: the entry is made current and the values of the one
// before are reset.
void AudioPlayer::onStartFile(std::int64_t entryId) {
    if (stopped_ || holdAfterFailure_) {
        // An entry no one asked for (libmpv's move past a failed entry, or a
        // start that a stop came after): its on_load hook stops it.
        return;
    }
    // Looked up by the id that appendToMpv() stored, since an index may have shifted through edits
    // made in the meantime.
    auto it = std::find_if(slots_.begin(), slots_.end(),
                           [&](const SlotPtr& s) { return s->mpvId == entryId; });
    if (it == slots_.end()) {
        return;  // an entry removed since
    }
    awaitingStart_ = false;
    current_ = *it;
    stopped_ = false;
    loaded_ = false;
    eof_ = false;
    // A position asked for this entry is not lost: it waits in pendingSeek_ until the file has
    // loaded.
    position_ = Milliseconds(0);
    positionStream_.add(position_);
    setProcessingState(ProcessingState::loading);
    publishIndex();
}

void AudioPlayer::onFileLoaded() {
    if (stopped_) {
        return;  // loaded before libmpv took the stop sent since
    }
    loaded_ = true;
    // Lets seek() tell an entry that has been loaded from one that has just become current.
    loadedSlot_ = current_;
    // Sent now because there was no open file to seek in before. 83500 ms becomes "83.500", read
    // as an absolute time. A position meant for another entry is dropped below.
    if (pendingSeek_ && pendingSeek_->slot == current_) {
        const double seconds = double(pendingSeek_->position.count()) / 1000.0;
        command({mpv::kSeek, QByteArray::number(seconds, 'f', 3), mpv::kAbsolute});
    }
    pendingSeek_.reset();
    double seconds = 0;
    std::optional<Milliseconds> duration;
    // Read here rather than awaited as a property change, so that the caller of setAudioSources()
    // gets the duration together with the load.
    if (api_->getProperty(handle_.get(), mpv::kDuration, MPV_FORMAT_DOUBLE, &seconds) >= 0) {
        duration = fromSeconds(seconds);
    }
    if (duration != duration_) {
        duration_ = duration;
        durationStream_.add(duration_);
    }
    setProcessingState(pausedForCache_ ? ProcessingState::buffering : ProcessingState::ready);
    // A waiter for a different entry is left alone; its own load or failure will answer it.
    if (loadWaiter_ && loadWaiter_->slot == current_) {
        loadWaiter_->duration = duration;
        LoadWaiter::finish(std::exchange(loadWaiter_, nullptr));
    }
}

// Only errors are acted on. For the other reasons, such as a normal end or a stop, the start-file
// or property events that follow tell the rest.
void AudioPlayer::onEndFile(std::int64_t entryId, int reason, int error) {
    auto it = std::find_if(slots_.begin(), slots_.end(),
                           [&](const SlotPtr& s) { return s->mpvId == entryId; });
    // Null when the entry has been removed from slots_, or when its id is not known.
    const SlotPtr slot = it == slots_.end() ? nullptr : *it;
    if (slot && slot == current_) {
        loaded_ = false;
    }
    if (reason != MPV_END_FILE_REASON_ERROR || !slot) {
        return;  // an entry removed since has nothing left to report
    }
    awaitingStart_ = false;
    // libmpv goes on to the next playlist entry by itself; the player stays
    // on the failed one. A start asked since (its reply still to come) is
    // left to take its place.
    holdAfterFailure_ = true;
    QString message;
    // The bridge fetched the bytes and may know the cause. libmpv's general text is used when it
    // has none.
    if (slot->bridged) {
        message = bridge_->lastFailure(QUrl(QString::fromUtf8(slot->address)));
    }
    if (message.isEmpty()) {
        message = QString::fromUtf8(api_->errorString(error));
    }
    if (loadWaiter_ && loadWaiter_->slot == slot) {
        loadWaiter_->error = message;
        LoadWaiter::finish(std::exchange(loadWaiter_, nullptr));
    }
    // Published before any change to idle, so the event with the message still carries the state
    // in which the failure happened.
    emitError(message);
    if (slot == current_ && startsInFlight_ == 0) {
        // The playlist is kept, so play() can start the failed entry again by its index.
        command({mpv::kStop, mpv::kKeepPlaylist});
        stopped_ = true;
        loaded_ = false;
        eof_ = false;
        setProcessingState(ProcessingState::idle);
    }
}

// Runs before libmpv opens an entry. An unwanted entry gets a command first and is let go by the
// reply, a local file is let go at once, and a bridged one once its first range is prepared.
void AudioPlayer::onHook(std::uint64_t hookId) {
    if (stopped_ || holdAfterFailure_) {
        // An entry no one asked for: libmpv's move past a failed entry, or
        // one whose load was stopped. libmpv leaves it unopened once it has
        // taken a stop, or, when a start was asked since, a command sent
        // after that start.
        const bool startAsked = !stopped_ && startsInFlight_ > 0;
        std::vector<QByteArray> order{mpv::kStop, mpv::kKeepPlaylist};
        if (startAsked) {
            order = {mpv::kSet, mpv::kPause, state_.playing ? "no" : "yes"};
        }
        // When the command is not taken its reply does not come, so the hook is continued here
        // instead.
        if (!command(std::move(order), continuingHook(hookId))) {
            api_->hookContinue(handle_.get(), hookId);
        }
        return;
    }
    const MpvString opened(*api_, api_->getPropertyString(handle_.get(), mpv::kStreamOpenFilename));
    const QUrl url(opened.toString());
    // Also taken when the address could not be read: opening is then left to libmpv.
    if (!opened || !bridge_->serves(url)) {
        api_->hookContinue(handle_.get(), hookId);
        return;
    }
    // libmpv waits for the hook; the bridge meanwhile gets the first range,
    // unless a stop or another start lets libmpv past it first.
    pendingHook_ = PendingHook{hookId, opened.toString().toUtf8()};
    // The lambda object is gone when onHook() returns while its coroutine may still be waiting.
    // All it uses therefore comes in as parameters, which live in the coroutine's frame, and the
    // player is held by a pointer that turns null with it.
    auto prepareThenContinue = [](QPointer<AudioPlayer> self, ByteRangeBridge* bridge,
                                  QUrl entryUrl, std::uint64_t id) -> Task<> {
        co_await bridge->prepare(std::move(entryUrl));
        // The player may have gone, or the hook may have been taken over and another be pending by
        // now. Comparing the ids keeps this one from being continued twice and a newer one from
        // being continued too early.
        if (self && self->handle_ && self->pendingHook_ && self->pendingHook_->id == id) {
            self->pendingHook_.reset();
            self->api_->hookContinue(self->handle_.get(), id);
        }
    };
    detach(prepareThenContinue(QPointer<AudioPlayer>(this), bridge_.get(), url, hookId),
           "preparing a byte-range entry");
}

// Sends one command and keeps `reply` for its answer. False means that libmpv did not take the
// command and `reply` will not be called. Before the start, commands that change the playlist or
// the playback position are left out, as slots_, current_ and pendingSeek_ already hold their
// effect; others are queued.
bool AudioPlayer::command(std::vector<QByteArray> args, Reply reply) {
    if (!handle_) {
        if (startFailure_) {
            return false;
        }
        // The start builds libmpv's playlist and its start from the queue.
        static constexpr const char* kPlaylistCommands[] = {
            mpv::kLoadFile,          mpv::kPlaylistMove, mpv::kPlaylistRemove,
            mpv::kPlaylistPlayIndex, mpv::kStop,         mpv::kSeek};
        if (std::none_of(std::begin(kPlaylistCommands), std::end(kPlaylistCommands),
                         [&](const char* name) { return args.front() == name; })) {
            beforeStart_.push_back(
                [this, args = std::move(args), reply = std::move(reply)]() mutable {
                    command(std::move(args), std::move(reply));
                });
        }
        return true;
    }
    // libmpv expects an array of C strings ended by a null pointer. The pointers lead into `args`,
    // which lives until the call below has returned.
    std::vector<const char*> argv;
    argv.reserve(args.size() + 1);
    for (const QByteArray& arg : args) {
        argv.push_back(arg.constData());
    }
    argv.push_back(nullptr);
    const std::uint64_t id = nextReply_++;
    // A copy for the log: `args` is gone by the time the answer comes.
    const QByteArray name = args.front();
    // Stored before sending and taken out again if the call fails. Failures are logged here, so a
    // caller's reply need not do it.
    replies_[id] = [this, name, reply = std::move(reply)](int error, const mpv_node* result) {
        if (error < 0) {
            logger().warning(
                QStringLiteral("libmpv command %1 failed: %2")
                    .arg(QString::fromUtf8(name), QString::fromUtf8(api_->errorString(error))));
        }
        if (reply) {
            reply(error, result);
        }
    };
    if (const int error = api_->commandAsync(handle_.get(), id, argv.data()); error < 0) {
        replies_.erase(id);
        logger().warning(
            QStringLiteral("libmpv did not take command %1: %2")
                .arg(QString::fromUtf8(name), QString::fromUtf8(api_->errorString(error))));
        return false;
    }
    return true;
}

// Sends a property without waiting; a refusal is just logged when it comes. After a failed start
// the value is dropped.
void AudioPlayer::setMpvProperty(const char* name, const QByteArray& value) {
    if (!handle_) {
        if (!startFailure_) {
            // The last value of each; the start sets them before anything else.
            const auto it = std::find_if(
                propertiesBeforeStart_.begin(), propertiesBeforeStart_.end(),
                [&](const auto& property) { return qstrcmp(property.first, name) == 0; });
            // Setting pause to "no" and then to "yes" before the start thus sends a single "yes".
            if (it == propertiesBeforeStart_.end()) {
                propertiesBeforeStart_.emplace_back(name, value);
            } else {
                it->second = value;
            }
        }
        return;
    }
    // For the string format libmpv takes the address of the pointer, not the text itself.
    const char* text = value.constData();
    api_->setPropertyAsync(handle_.get(), 0, name, MPV_FORMAT_STRING, &text);
}

// Chooses by the kind of source what libmpv will open. A null source or an unknown kind throws,
// and callers build their slots before they touch the queue, so a refusal leaves the queue as it
// was.
AudioPlayer::SlotPtr AudioPlayer::makeSlot(AudioSourcePtr source) {
    if (!source) {
        throw ProgramError(QStringLiteral("An audio source is required"));
    }
    auto slot = std::make_shared<Slot>();
    if (const auto* file = dynamic_cast<const LocalFileSource*>(source.get())) {
        // Made absolute so that the address does not depend on the current folder.
        slot->address = QFileInfo(file->path()).absoluteFilePath().toUtf8();
    } else if (auto ranged = std::dynamic_pointer_cast<ByteRangeSource>(source)) {
        slot->address = bridge_->add(std::move(ranged)).toString().toUtf8();
        slot->bridged = true;
    } else {
        throw ProgramError(QStringLiteral("Unknown kind of audio source"));
    }
    slot->source = std::move(source);
    return slot;
}

// Called for each slot that leaves the queue. The bridge stops serving its address, and a caller
// still waiting for this entry to load is told that it was interrupted.
void AudioPlayer::releaseSlot(const SlotPtr& slot) {
    if (slot->bridged) {
        bridge_->remove(QUrl(QString::fromUtf8(slot->address)));
    }
    if (loadWaiter_ && loadWaiter_->slot == slot) {
        failLoad(QStringLiteral("Loading interrupted"));
    }
}

// Adds the entry at the end of libmpv's playlist without starting it. Callers have put the slot
// into slots_ already or, like start(), go through slots_ in order.
void AudioPlayer::appendToMpv(const SlotPtr& slot) {
    std::weak_ptr<Slot> weak = slot;
    // The answer holds the slot weakly: an entry removed before it comes is not kept alive, and
    // its id is of no use to anyone.
    command({mpv::kLoadFile, slot->address, mpv::kAppend},
            [weak](int error, const mpv_node* result) {
                auto s = weak.lock();
                if (!s || error < 0 || !result || result->format != MPV_FORMAT_NODE_MAP) {
                    return;
                }
                const mpv_node_list* map = result->u.list;
                for (int i = 0; i < map->num; ++i) {
                    // The id stays with the entry through moves, so onStartFile() and onEndFile()
                    // can find the slot by it whatever its index.
                    if (qstrcmp(map->keys[i], "playlist_entry_id") == 0 &&
                        map->values[i].format == MPV_FORMAT_INT64) {
                        s->mpvId = map->values[i].u.int64;
                    }
                }
            });
}

// Repeats in slots_ a move sent to libmpv. `to` is the index after the move: in A B C D, moving 0
// to 2 takes A out, leaving B C D, and puts it back at 2, giving B C A D.
void AudioPlayer::mirrorMove(int from, int to) {
    SlotPtr slot = slots_[std::size_t(from)];
    slots_.erase(slots_.begin() + from);
    slots_.insert(slots_.begin() + to, std::move(slot));
}

// Brings slots_ and libmpv into the given order by moves alone, so the playing entry is not
// interrupted. `order` must hold exactly the slots of slots_. After step i the first i + 1 places
// are right, so the search can begin at i. From A B C to C A B, one move from 2 to 0 is enough.
void AudioPlayer::reorderTo(const std::vector<SlotPtr>& order) {
    for (std::size_t i = 0; i < order.size(); ++i) {
        const auto it = std::find(slots_.begin() + std::ptrdiff_t(i), slots_.end(), order[i]);
        const int j = int(it - slots_.begin());
        if (j != int(i)) {
            // An entry moved from j before the entry at i (i < j) lands at i.
            command({mpv::kPlaylistMove, QByteArray::number(j), QByteArray::number(qulonglong(i))});
            mirrorMove(j, int(i));
        }
    }
}

// Starts the entry at an index, which must be valid. The flags change at once rather than on the
// reply, so that a pause or seek made right after this call already sees an entry that is loading.
void AudioPlayer::playIndex(int index) {
    // Sent ahead of the start, so that the entry begins paused or playing as the user last wished.
    setMpvProperty(mpv::kPause, state_.playing ? "no" : "yes");
    setMpvProperty(mpv::kPlaylistStart, QByteArray::number(index));
    // Until the new entry starts, a report of idleness from libmpv refers to the time before and
    // is ignored.
    awaitingStart_ = true;
    // An entry waiting in its on_load hook gives way to another; the same
    // entry keeps its preparation.
    std::optional<std::uint64_t> hook;
    if (pendingHook_ && pendingHook_->address != slots_[std::size_t(index)]->address) {
        hook = takePendingHook();
    }
    ++startsInFlight_;
    // The waiting hook is continued by the reply, after libmpv has taken this start. Continued
    // earlier, libmpv could go on to open the entry being left.
    command({mpv::kPlaylistPlayIndex, QByteArray::number(index)},
            continuingHook(hook, [this](int error, const mpv_node*) {
                --startsInFlight_;
                if (error < 0) {
                    // No start will follow, so reports of idleness count again.
                    awaitingStart_ = false;
                } else {
                    // libmpv took this start after any failure reported so far.
                    holdAfterFailure_ = false;
                }
            }));
    stopped_ = false;
    loaded_ = false;
    eof_ = false;
    setProcessingState(ProcessingState::loading);
}

// Stops playback but keeps the playlist and current_, so that play() can start the same entry
// again. A hook that was waiting is continued once libmpv has answered the stop.
void AudioPlayer::unload() {
    command({mpv::kStop, mpv::kKeepPlaylist}, continuingHook(takePendingHook()));
    awaitingStart_ = false;
    stopped_ = true;
    loaded_ = false;
    eof_ = false;
    setProcessingState(ProcessingState::idle);
}

// Whoever takes the hook must see that it is continued: the preparation that was going on finds
// pendingHook_ changed and leaves it alone.
std::optional<std::uint64_t> AudioPlayer::takePendingHook() {
    if (!pendingHook_) {
        return std::nullopt;
    }
    return std::exchange(pendingHook_, std::nullopt)->id;
}

// Wraps a reply so that it also lets libmpv past a hook, after `then` has run. Both parts are
// optional: without a hook it just passes the answer on, and an empty `then` is skipped.
AudioPlayer::Reply AudioPlayer::continuingHook(std::optional<std::uint64_t> hook, Reply then) {
    return [this, hook, then = std::move(then)](int error, const mpv_node* result) {
        if (then) {
            then(error, result);
        }
        if (hook && handle_) {
            api_->hookContinue(handle_.get(), *hook);
        }
    };
}

// Gives -1 for a slot that is not in the queue, and for null.
int AudioPlayer::indexOf(const Slot* slot) const {
    for (std::size_t i = 0; i < slots_.size(); ++i) {
        if (slots_[i].get() == slot) {
            return int(i);
        }
    }
    return -1;
}

// `limit` is itself allowed: callers pass size - 1 for an existing entry and size for a place to
// insert. With an empty queue the first form gives -1, so every index is refused.
void AudioPlayer::checkIndex(int index, int limit, const char* what) const {
    if (index < 0 || index > limit) {
        throw ProgramError(QStringLiteral("%1 %2 is outside 0..%3")
                               .arg(QLatin1String(what))
                               .arg(index)
                               .arg(limit));
    }
}

// Not a coroutine itself: the queue is moved into the parameters of setAudioSources(), whose frame
// owns it while the load is awaited.
Task<std::optional<Milliseconds>> AudioPlayer::setAudioSource(AudioSourcePtr source) {
    AudioQueue sources{std::move(source)};
    return setAudioSources(std::move(sources));
}

// Replaces the whole queue and waits until the initial entry has loaded. All checks come before
// the old queue is touched; being a coroutine, it hands their exceptions to whoever awaits the
// task. Gives the duration, or nullopt when the queue is empty or the duration is unknown.
Task<std::optional<Milliseconds>> AudioPlayer::setAudioSources(AudioQueue sources, int initialIndex,
                                                               Milliseconds initialPosition) {
    if (sources.empty()) {
        clearAudioSources();
        co_return std::nullopt;
    }
    checkIndex(initialIndex, int(sources.size()) - 1, "Initial index");
    if (startFailure_) {
        throw AudioError(*startFailure_);
    }
    // Built in full before anything is stopped, so a source that is refused leaves the old queue
    // playing.
    std::vector<SlotPtr> fresh;
    for (auto& source : sources) {
        fresh.push_back(makeSlot(std::move(source)));
    }
    // The caller of an earlier load gets its answer now, before its entry goes.
    failLoad(QStringLiteral("Loading interrupted"));
    // stop empties libmpv's playlist (ending the current file with STOP).
    command({mpv::kStop}, continuingHook(takePendingHook()));
    for (const SlotPtr& old : slots_) {
        releaseSlot(old);
    }
    slots_ = std::move(fresh);
    unshuffledOrder_ = slots_;
    // Before playIndex(), whose index must exist in libmpv's playlist.
    for (const SlotPtr& slot : slots_) {
        appendToMpv(slot);
    }
    current_ = slots_[std::size_t(initialIndex)];
    pendingSeek_.reset();
    if (initialPosition > Milliseconds(0)) {
        // The entry can take a position only once it is open, so onFileLoaded() applies it. Zero
        // needs no seek.
        pendingSeek_ = PendingSeek{current_, initialPosition};
    }
    position_ = initialPosition;
    positionStream_.add(position_);
    auto waiter = std::make_shared<LoadWaiter>();
    waiter->slot = current_;
    loadWaiter_ = waiter;
    playIndex(initialIndex);
    publishQueue();
    publishIndex();

    co_await LoadWaiter::Awaiter{waiter.get()};
    // The player may have been destroyed during the wait. From here on only the waiter, which this
    // frame owns a share of, is read.
    if (waiter->error) {
        throw AudioError(*waiter->error);
    }
    co_return waiter->duration;
}

void AudioPlayer::play() {
    // First, because playIndex() takes the pause setting it sends from state_.playing.
    setPlaying(true);
    // After a stop or a failure nothing is open in libmpv, so the current entry is started anew.
    if (stopped_ && current_) {
        playIndex(indexOf(current_.get()));
        return;
    }
    // At the end of the last entry keep-open holds the file, and lifting the pause would not move
    // it. Going back to 0 makes it play again.
    if (eof_ && loaded_) {
        command({mpv::kSeek, "0", mpv::kAbsolute});
    }
    setMpvProperty(mpv::kPause, "no");
}

void AudioPlayer::pause() {
    setPlaying(false);
    setMpvProperty(mpv::kPause, "yes");
    // An entry still opening is given up rather than loaded behind a pause. pendingSeek_ stays, so
    // a later play() starts the entry again and goes to the position asked.
    if (!stopped_ && !loaded_) {
        unload();
    }
}

// Ends playback but keeps the queue and the current entry. Unlike pause(), it forgets the pending
// position, so a later play() begins at the start.
void AudioPlayer::stop() {
    failLoad(QStringLiteral("Loading interrupted"));
    pendingSeek_.reset();
    setPlaying(false);
    unload();
}

// Without an index it seeks in the current entry; without a position it goes to the start of the
// one chosen. Another entry, or any entry after a stop, is started; a loaded one is sent a seek;
// one still loading keeps the position for later.
void AudioPlayer::seek(std::optional<Milliseconds> position, std::optional<int> index) {
    int target = -1;
    if (index) {
        checkIndex(*index, int(slots_.size()) - 1, "Index");
        target = *index;
    } else if (current_) {
        target = indexOf(current_.get());
    }
    if (target < 0) {
        return;
    }
    const Milliseconds to = std::max(Milliseconds(0), position.value_or(Milliseconds(0)));
    const SlotPtr slot = slots_[std::size_t(target)];
    // An entry that was the last to load and is now being started again passes this test, because
    // a position shown for it was its own.
    if (!index && slot == current_ && !stopped_ && !loaded_ && slot != loadedSlot_) {
        // The current entry has not loaded since it became current (a pick,
        // a skip, the advance): a position asked now for no entry in
        // particular was read off the entry before it (the page's bar, a
        // lyrics line) and must not carry into this one, which starts at
        // its start.
        logger().debug(QStringLiteral("A seek meant for the entry before was dropped"));
        return;
    }
    position_ = to;
    positionStream_.add(position_);
    // The position is stored before playIndex(), ready for onFileLoaded(). A target of zero
    // replaces an older pending position by none.
    if (slot != current_ || stopped_) {
        current_ = slot;
        pendingSeek_.reset();
        if (to > Milliseconds(0)) {
            pendingSeek_ = PendingSeek{slot, to};
        }
        playIndex(target);
        publishIndex();
    } else if (loaded_) {
        const double seconds = double(to.count()) / 1000.0;
        command({mpv::kSeek, QByteArray::number(seconds, 'f', 3), mpv::kAbsolute});
    } else {
        // Still loading: the latest position asked replaces the one before.
        pendingSeek_ = PendingSeek{slot, to};
    }
}

// With LoopMode::all even a single entry has a next one, itself. Without a current entry there is
// none.
bool AudioPlayer::hasNext() const {
    const int index = currentIndexValue_.value_or(-1);
    return index >= 0 && (index + 1 < int(slots_.size()) || loopMode_ == LoopMode::all);
}

bool AudioPlayer::hasPrevious() const {
    const int index = currentIndexValue_.value_or(-1);
    return index >= 0 && (index > 0 || loopMode_ == LoopMode::all);
}

void AudioPlayer::seekToNext() {
    if (!hasNext()) {
        return;
    }
    // The index is passed explicitly, so seek() does not take this for a position meant for the
    // entry before. With three entries, 2 + 1 is past the end and wraps to 0.
    const int index = *currentIndexValue_ + 1;
    seek(Milliseconds(0), index < int(slots_.size()) ? index : 0);
}

void AudioPlayer::seekToPrevious() {
    if (!hasPrevious()) {
        return;
    }
    // The other way round: from 0 the index would be -1 and wraps to the last entry.
    const int index = *currentIndexValue_ - 1;
    seek(Milliseconds(0), index >= 0 ? index : int(slots_.size()) - 1);
}

void AudioPlayer::addAudioSource(AudioSourcePtr source) {
    insertAudioSource(int(slots_.size()), std::move(source));
}

void AudioPlayer::addAudioSources(AudioQueue sources) {
    insertAudioSources(int(slots_.size()), std::move(sources));
}

void AudioPlayer::insertAudioSource(int index, AudioSourcePtr source) {
    AudioQueue sources{std::move(source)};
    insertAudioSources(index, std::move(sources));
}

// Each source is appended and then moved into place, in libmpv and in slots_ alike. Inserting X
// and Y at 1 into A B gives A B X, A X B, then A X B Y and A X Y B.
void AudioPlayer::insertAudioSources(int index, AudioQueue sources) {
    checkIndex(index, int(slots_.size()), "Index");
    std::vector<SlotPtr> fresh;
    for (auto& source : sources) {
        fresh.push_back(makeSlot(std::move(source)));
    }
    for (std::size_t k = 0; k < fresh.size(); ++k) {
        const SlotPtr& slot = fresh[k];
        const int at = index + int(k);
        // The entry it goes before, in the unshuffled order too.
        const SlotPtr before = at < int(slots_.size()) ? slots_[std::size_t(at)] : nullptr;
        slots_.push_back(slot);
        appendToMpv(slot);
        const int last = int(slots_.size()) - 1;
        if (at < last) {
            command({mpv::kPlaylistMove, QByteArray::number(last), QByteArray::number(at)});
            mirrorMove(last, at);
        }
        // In the example both X and Y go before B here too, wherever B stands in the unshuffled
        // order, so they keep their sequence once shuffle is turned off.
        const auto pos = before
                             ? std::find(unshuffledOrder_.begin(), unshuffledOrder_.end(), before)
                             : unshuffledOrder_.end();
        unshuffledOrder_.insert(pos, slot);
    }
    // Gives a stopped player an entry for play() to start. Nothing is loaded yet.
    if (!current_ && !slots_.empty() && stopped_) {
        current_ = slots_.front();
    }
    publishQueue();
    publishIndex();
}

void AudioPlayer::moveAudioSource(int from, int to) {
    checkIndex(from, int(slots_.size()) - 1, "Index");
    checkIndex(to, int(slots_.size()) - 1, "Index");
    if (from == to) {
        return;
    }
    // libmpv puts the entry before the entry at its second index.
    const int before = from < to ? to + 1 : to;
    command({mpv::kPlaylistMove, QByteArray::number(from), QByteArray::number(before)});
    mirrorMove(from, to);
    // While shuffled, a move changes the shuffled order alone, and the saved one is kept for
    // turning shuffle off.
    if (!shuffle_) {
        unshuffledOrder_ = slots_;
    }
    publishQueue();
    publishIndex();
}

void AudioPlayer::removeAudioSourceAt(int index) { removeAudioSourceRange(index, index + 1); }

// Removes the entries from `start` up to but not including `end`; nothing goes when `start` is not
// below `end`. The queue and index are published once, after the whole range.
void AudioPlayer::removeAudioSourceRange(int start, int end) {
    checkIndex(start, int(slots_.size()), "Start");
    checkIndex(end, int(slots_.size()), "End");
    // From the back, so that the indexes still to be removed do not shift.
    for (int index = end - 1; index >= start; --index) {
        // A copy, not a reference: the slot is still compared and released after it has left
        // slots_.
        const SlotPtr slot = slots_[std::size_t(index)];
        std::optional<std::uint64_t> hook;
        // libmpv is waiting to open the very entry being removed. It is let go once the removal
        // has been answered.
        if (pendingHook_ && pendingHook_->address == slot->address) {
            hook = takePendingHook();
        }
        command({mpv::kPlaylistRemove, QByteArray::number(index)}, continuingHook(hook));
        slots_.erase(slots_.begin() + index);
        unshuffledOrder_.erase(std::find(unshuffledOrder_.begin(), unshuffledOrder_.end(), slot));
        if (slot == current_) {
            // libmpv goes on with the entry that followed (the first one when
            // looping all), or stops when there is none.
            if (index < int(slots_.size())) {
                // The follower now stands at the same index. Removing B and C from A B C D while B
                // plays takes C first, then B, and D becomes current.
                current_ = slots_[std::size_t(index)];
            } else if (loopMode_ == LoopMode::all && !slots_.empty()) {
                current_ = slots_.front();
            } else {
                current_ = nullptr;
            }
            if (pendingSeek_ && pendingSeek_->slot == slot) {
                pendingSeek_.reset();
            }
            // Set ahead of libmpv's start-file event, so the player shows the follower as loading
            // meanwhile.
            if (current_ && !stopped_) {
                awaitingStart_ = true;
                loaded_ = false;
                setProcessingState(ProcessingState::loading);
            }
        }
        releaseSlot(slot);
    }
    publishQueue();
    publishIndex();
}

// Empties the queue on both sides and goes idle at once, without waiting for libmpv's own report.
void AudioPlayer::clearAudioSources() {
    failLoad(QStringLiteral("Loading interrupted"));
    command({mpv::kStop}, continuingHook(takePendingHook()));
    for (const SlotPtr& slot : slots_) {
        releaseSlot(slot);
    }
    slots_.clear();
    unshuffledOrder_.clear();
    current_ = nullptr;
    loadedSlot_ = nullptr;
    pendingSeek_.reset();
    awaitingStart_ = false;
    stopped_ = true;
    loaded_ = false;
    eof_ = false;
    setProcessingState(ProcessingState::idle);
    publishQueue();
    publishIndex();
}

void AudioPlayer::setLoopMode(LoopMode mode) {
    loopMode_ = mode;
    // Both properties are sent for each mode, so that the one used by the mode before is switched
    // off.
    setMpvProperty(mpv::kLoopFile, mode == LoopMode::one ? "inf" : "no");
    setMpvProperty(mpv::kLoopPlaylist, mode == LoopMode::all ? "inf" : "no");
    loopModeStream_.add(mode);
}

// The current entry moves to the front, so that all others are still to come, and the rest is
// shuffled behind it. With C current, A B C D becomes C followed by A, B and D in random order.
// Turning shuffle off brings back the saved order.
void AudioPlayer::setShuffleModeEnabled(bool enabled) {
    if (enabled == shuffle_) {
        return;
    }
    if (enabled) {
        // Later inserts and removals are made in this list too, so it keeps holding the same slots
        // as slots_, as reorderTo() requires.
        unshuffledOrder_ = slots_;
        std::vector<SlotPtr> order;
        if (current_) {
            order.push_back(current_);
        }
        std::vector<SlotPtr> rest;
        for (const SlotPtr& slot : slots_) {
            if (slot != current_) {
                rest.push_back(slot);
            }
        }
        std::shuffle(rest.begin(), rest.end(), std::mt19937(std::random_device{}()));
        order.insert(order.end(), rest.begin(), rest.end());
        reorderTo(order);
    } else {
        reorderTo(unshuffledOrder_);
    }
    shuffle_ = enabled;
    shuffleStream_.add(enabled);
    publishQueue();
    publishIndex();
}

// Sends the filters and waits for libmpv's verdict; a refusal is thrown. Before the start the
// command is queued, so the wait lasts until the start has sent it or failed.
Task<> AudioPlayer::setAudioFilters(QByteArray filters) {
    if (startFailure_) {
        throw AudioError(*startFailure_);
    }
    auto reply = std::make_shared<CommandReply>();
    // Drops the calls that are over, so that the list does not grow with each change of filters.
    std::erase_if(commandWaiters_,
                  [](const std::weak_ptr<CommandReply>& waiter) { return waiter.expired(); });
    // Listed so that a failed start or the closing player can end the wait even though no reply
    // will come.
    commandWaiters_.push_back(reply);
    const bool taken = command(
        {mpv::kSet, mpv::kAudioFilters, filters}, [this, reply](int error, const mpv_node*) {
            std::optional<QString> failure;
            if (error < 0) {
                failure = QStringLiteral("libmpv refused the audio filters: ") +
                          QString::fromUtf8(api_->errorString(error));
            }
            CommandReply::finish(reply, std::move(failure));
        });
    // Thrown without waiting, as no reply will follow.
    if (!taken) {
        throw AudioError(QStringLiteral("libmpv did not take the audio filters"));
    }
    co_await CommandReply::Awaiter{reply.get()};
    if (reply->failure) {
        throw AudioError(*reply->failure);
    }
}

// Asks libmpv itself, so it may differ from slots_ while commands are on their way. Empty before
// the start.
QStringList AudioPlayer::mpvPlaylist() const {
    QStringList names;
    std::int64_t count = 0;
    if (!handle_ ||
        api_->getProperty(handle_.get(), mpv::kPlaylistCount, MPV_FORMAT_INT64, &count) < 0) {
        return names;
    }
    for (std::int64_t i = 0; i < count; ++i) {
        const QByteArray name = "playlist/" + QByteArray::number(i) + "/filename";
        const MpvString text(*api_, api_->getPropertyString(handle_.get(), name.constData()));
        names << text.toString();
    }
    return names;
}

std::optional<int> AudioPlayer::mpvPlayingIndex() const {
    std::int64_t index = -1;
    if (!handle_ ||
        api_->getProperty(handle_.get(), mpv::kPlaylistPlayingPos, MPV_FORMAT_INT64, &index) < 0 ||
        index < 0) {
        // libmpv gives a negative index when no entry is playing.
        return std::nullopt;
    }
    return int(index);
}

QString AudioPlayer::addressOf(int index) const {
    checkIndex(index, int(slots_.size()) - 1, "Index");
    return QString::fromUtf8(slots_[std::size_t(index)]->address);
}

void AudioPlayer::publishQueue() {
    AudioQueue queue;
    queue.reserve(slots_.size());
    for (const SlotPtr& slot : slots_) {
        queue.push_back(slot->source);
    }
    queueValue_ = queue;
    queueStream_.add(std::move(queue));
}

// Announces a change of index alone. Where the queue has changed too, publishQueue() is called
// first, so that a listener finds the new index in the new queue.
void AudioPlayer::publishIndex() {
    std::optional<int> index;
    if (current_) {
        if (const int i = indexOf(current_.get()); i >= 0) {
            index = i;
        }
    }
    if (index == currentIndexValue_) {
        return;
    }
    currentIndexValue_ = index;
    currentIndexStream_.add(index);
    eventStream_.add(PlaybackEvent{state_.processingState, index, std::nullopt});
}

// Setting the same state again publishes nothing. state_ is changed before the streams are fed, so
// listeners that read the player see the new value.
void AudioPlayer::setProcessingState(ProcessingState state) {
    if (state_.processingState == state) {
        return;
    }
    state_.processingState = state;
    publishState();
    eventStream_.add(PlaybackEvent{state, currentIndexValue_, std::nullopt});
}

void AudioPlayer::setPlaying(bool playing) {
    if (state_.playing == playing) {
        return;
    }
    state_.playing = playing;
    publishState();
}

void AudioPlayer::publishState() { stateStream_.add(state_); }

// Reports without changing the state; the caller decides whether the player goes idle.
void AudioPlayer::emitError(const QString& message) {
    logger().warning(QStringLiteral("Playback failed: ") + message);
    eventStream_.add(PlaybackEvent{state_.processingState, currentIndexValue_, message});
}

// Does nothing when no load is waited for. The waiter is taken out of loadWaiter_ as it is
// finished, leaving the place free for the next load.
void AudioPlayer::failLoad(const QString& message) {
    if (loadWaiter_) {
        loadWaiter_->error = message;
        LoadWaiter::finish(std::exchange(loadWaiter_, nullptr));
    }
}

}  // namespace tunora
