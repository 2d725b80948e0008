/*
 * Gives tests a player that plays nothing but behaves visibly: commands are noted as short text in
 * `calls`, and changes of queue, index and state go out on streams. Queue edits change queue_
 * first, work out where the current item ended up, and hand that index to publish(). A load can be
 * held: setAudioSources() then suspends until finishLoad() completes it or interruptLoad() fails
 * it, both resuming it through the event loop. Gate suspends a coroutine in a similar way, and the
 * free functions at the end build song data and nested service answers from video ids.
 */
#include "support/media_player_kit.h"

#include "platform/audio/audio_error.h"
#include "platform/json/json.h"

#include <algorithm>

namespace tunora::services::test {

using namespace Qt::Literals::StringLiterals;

void Gate::open() {
    state_->open = true;
    // Taking the handle out of the slot means a second open() cannot resume the same coroutine
    // twice. Resumption is posted, so the waiter does not run inside open().
    if (auto waiter = std::exchange(state_->waiter, nullptr)) {
        postToLoop([waiter] { waiter.resume(); });
    }
}

// Once the gate is open, later waits pass straight through.
bool Gate::Awaiter::await_ready() const noexcept { return state->open; }

// There is one slot, so only one coroutine may wait at a time.
void Gate::Awaiter::await_suspend(std::coroutine_handle<> handle) noexcept {
    state->waiter = handle;
}

StreamEntry::StreamEntry(QString id, QString q, MediaItem item)
    : ByteRangeSource(std::move(item)), videoId(std::move(id)), quality(std::move(q)) {}

Task<ByteRangeResponse> StreamEntry::request(std::optional<qint64>, std::optional<qint64>) {
    throw AudioError(u"No bytes here"_s);
    // Never reached, but its presence makes the function a coroutine, so the exception above goes
    // to the task's promise instead of straight to the caller.
    co_return ByteRangeResponse{};
}

QString RecordingAudioPlayer::idsOf(const AudioQueue& sources) {
    QStringList ids;
    for (const AudioSourcePtr& source : sources) {
        // A source without a tag still takes a place, so positions in the text match positions in
        // the queue.
        ids << (source->tag() ? source->tag()->id : u"?"_s);
    }
    return ids.join(u',');
}

QStringList RecordingAudioPlayer::ids() const {
    // Skipping empty parts makes an empty queue give an empty list rather than one empty id. Ids
    // must not contain commas.
    return idsOf(queue_).split(u',', Qt::SkipEmptyParts);
}

// Announces the queue on every call, but the index and a playback event only when the index
// differs.
void RecordingAudioPlayer::publish(std::optional<int> index) {
    queueStream_.add(queue_);
    if (index != index_) {
        index_ = index;
        indexStream_.add(index_);
        eventStream_.add(PlaybackEvent{state_.processingState, index_, std::nullopt});
    }
}

void RecordingAudioPlayer::interruptLoad() {
    // Detached before it is resumed, so a second interruption finds nothing to do and a load
    // started later is not touched.
    if (auto load = std::exchange(pending_, nullptr)) {
        load->error = u"Loading interrupted"_s;
        load->done = true;
        if (load->waiter) {
            // The lambda holds a share of the load, which keeps the handle available until the
            // loop runs it.
            postToLoop([load] { load->waiter.resume(); });
        }
    }
}

void RecordingAudioPlayer::finishLoad() {
    if (auto load = std::exchange(pending_, nullptr)) {
        // With no error set, the suspended setAudioSources() goes on to return the duration.
        load->done = true;
        if (load->waiter) {
            postToLoop([load] { load->waiter.resume(); });
        }
    }
}

namespace {
// Plain pointers: the waiting coroutine keeps the state alive, and GCC 12
// mishandles awaiter temporaries with destructors.
struct LoadAwaiter {
    bool* done;
    std::coroutine_handle<>* slot;
    bool await_ready() const noexcept { return *done; }
    void await_suspend(std::coroutine_handle<> handle) noexcept { *slot = handle; }
    void await_resume() const noexcept {}
};
}  // namespace

Task<std::optional<Milliseconds>> RecordingAudioPlayer::setAudioSources(AudioQueue sources,
                                                                        int initialIndex,
                                                                        Milliseconds) {
    // A new load makes the one still held fail, so at most one is pending.
    interruptLoad();
    calls << u"set "_s + idsOf(sources);
    queue_ = std::move(sources);
    // An empty queue has no current item, whatever initialIndex says.
    publish(queue_.empty() ? std::nullopt : std::optional<int>(initialIndex));
    // Fails one load only, as the exchange clears it. The new queue is already published by then
    // and stays in place.
    if (loadFailure) {
        const QString failure = *std::exchange(loadFailure, std::nullopt);
        throw AudioError(failure);
    }
    if (holdLoads) {
        auto load = std::make_shared<Load>();
        // Shared between this coroutine and pending_: the awaiter's pointers stay valid after
        // finishLoad() or interruptLoad() has cleared pending_.
        pending_ = load;
        co_await LoadAwaiter{&load->done, &load->waiter};
        if (load->error) {
            throw AudioError(*load->error);
        }
    }
    // Read after any hold, so a duration set while the load was waiting is the one returned.
    co_return duration_;
}

Task<std::optional<Milliseconds>> RecordingAudioPlayer::setAudioSource(AudioSourcePtr source) {
    AudioQueue sources{std::move(source)};
    return setAudioSources(std::move(sources));
}

void RecordingAudioPlayer::play() {
    calls << u"play"_s;
    // A repeated play() is noted in `calls` but announces no state.
    if (!state_.playing) {
        state_.playing = true;
        stateStream_.add(state_);
    }
}

void RecordingAudioPlayer::pause() {
    calls << u"pause"_s;
    if (state_.playing) {
        state_.playing = false;
        stateStream_.add(state_);
    }
}

void RecordingAudioPlayer::stop() {
    calls << u"stop"_s;
    interruptLoad();
    // Cleared first, so the single state announced by setProcessingState() carries both changes.
    state_.playing = false;
    setProcessingState(ProcessingState::idle);
}

void RecordingAudioPlayer::seek(std::optional<Milliseconds> position, std::optional<int> index) {
    // A missing position counts as 0, and the index is not noted: seeking to index 2 alone gives
    // "seek 0" and then moves to item 2.
    calls << u"seek "_s + QString::number(position.value_or(Milliseconds(0)).count());
    setPosition(position.value_or(Milliseconds(0)));
    if (index) {
        moveTo(index);
    }
}

void RecordingAudioPlayer::seekToNext() {
    // Does nothing at the end of the queue, regardless of loop mode, and leaves no entry in
    // `calls`.
    if (hasNext()) {
        moveTo(*index_ + 1);
    }
}

void RecordingAudioPlayer::seekToPrevious() {
    if (hasPrevious()) {
        moveTo(*index_ - 1);
    }
}

// With three items, index 1 has a next one (2 < 3) and index 2 has none (3 < 3 fails). No current
// item means no next.
bool RecordingAudioPlayer::hasNext() const { return index_ && *index_ + 1 < int(queue_.size()); }

bool RecordingAudioPlayer::hasPrevious() const { return index_ && *index_ > 0; }

void RecordingAudioPlayer::addAudioSource(AudioSourcePtr source) {
    AudioQueue sources{std::move(source)};
    // The ids are read before the queue is moved away below.
    calls << u"add "_s + idsOf(sources);
    insertAt(int(queue_.size()), std::move(sources));
}

void RecordingAudioPlayer::addAudioSources(AudioQueue sources) {
    calls << u"add "_s + idsOf(sources);
    insertAt(int(queue_.size()), std::move(sources));
}

void RecordingAudioPlayer::insertAudioSource(int index, AudioSourcePtr source) {
    AudioQueue sources{std::move(source)};
    // The plural form does the noting, so a single insertion appears in `calls` once.
    insertAudioSources(index, std::move(sources));
}

void RecordingAudioPlayer::insertAudioSources(int index, AudioQueue sources) {
    calls << u"insert %1 "_s.arg(index) + idsOf(sources);
    insertAt(index, std::move(sources));
}

void RecordingAudioPlayer::insertAt(int index, AudioQueue sources) {
    // An index equal to the size is allowed and appends. Callers note the call first, so a refused
    // insertion still shows in `calls`.
    if (index < 0 || index > int(queue_.size())) {
        throw ProgramError(u"Index out of range"_s);
    }
    const int count = int(sources.size());
    queue_.insert(queue_.begin() + index, sources.begin(), sources.end());
    // Keeps the same item current: with index 1, inserting two sources at 1 shifts it to 3, while
    // inserting at 2 leaves it at 1. If nothing was current, the first item becomes so.
    std::optional<int> next = index_;
    if (!next && !queue_.empty()) {
        next = 0;
    } else if (next && index <= *next) {
        *next += count;
    }
    publish(next);
}

void RecordingAudioPlayer::moveAudioSource(int from, int to) {
    calls << u"move %1 %2"_s.arg(from).arg(to);
    AudioSourcePtr moved = queue_.at(std::size_t(from));
    // Remembered by pointer, so the item can be found again after the reordering.
    const AudioSourcePtr current = index_ ? queue_.at(std::size_t(*index_)) : nullptr;
    queue_.erase(queue_.begin() + from);
    // `to` counts positions after the removal: moving 0 to 2 in A,B,C leaves B,C and then gives
    // B,C,A. If B was current, its index goes from 1 to 0.
    queue_.insert(queue_.begin() + to, moved);
    std::optional<int> next = index_;
    if (current) {
        next = int(std::find(queue_.begin(), queue_.end(), current) - queue_.begin());
    }
    publish(next);
}

void RecordingAudioPlayer::removeAudioSourceAt(int index) {
    removeAudioSourceRange(index, index + 1);
}

void RecordingAudioPlayer::removeAudioSourceRange(int start, int end) {
    calls << u"remove %1 %2"_s.arg(start).arg(end);
    // `end` is exclusive, so removing 1 to 3 takes out two items.
    queue_.erase(queue_.begin() + start, queue_.begin() + end);
    // With five items and 1 to 3 removed, current index 4 becomes 2, while current index 2, itself
    // removed, becomes 1, the item that followed the gap.
    std::optional<int> next = index_;
    if (queue_.empty()) {
        next.reset();
    } else if (next && *next >= end) {
        *next -= end - start;
    } else if (next && *next >= start) {
        // Capped at the last item: removing 3 to 5 of five items leaves three, so the index
        // becomes 2. If the number stays the same, publish() announces no index change although
        // the item differs.
        next = std::min(start, int(queue_.size()) - 1);
    }
    publish(next);
}

void RecordingAudioPlayer::clearAudioSources() {
    calls << u"clear"_s;
    interruptLoad();
    queue_.clear();
    publish(std::nullopt);
}

void RecordingAudioPlayer::setLoopMode(LoopMode mode) {
    // Picked by the enumerator's integer value, so the order must follow LoopMode.
    static const char* const names[] = {"off", "one", "all"};
    calls << u"loop "_s + QLatin1String(names[int(mode)]);
    loopMode_ = mode;
    loopModeStream_.add(mode);
}

void RecordingAudioPlayer::setShuffleModeEnabled(bool enabled) {
    calls << (enabled ? u"shuffle on"_s : u"shuffle off"_s);
    shuffle_ = enabled;
    shuffleStream_.add(enabled);
}

Task<> RecordingAudioPlayer::setAudioFilters(QByteArray filters) {
    calls << u"filters "_s + QString::fromUtf8(filters);
    co_return;
}

// Changes the index without announcing the queue, and does not check its range.
void RecordingAudioPlayer::moveTo(std::optional<int> index) {
    if (index != index_) {
        index_ = index;
        indexStream_.add(index_);
        eventStream_.add(PlaybackEvent{state_.processingState, index_, std::nullopt});
    }
}

// Announces even an unchanged state, so a test can repeat one.
void RecordingAudioPlayer::setProcessingState(ProcessingState state) {
    state_.processingState = state;
    stateStream_.add(state_);
    eventStream_.add(PlaybackEvent{state, index_, std::nullopt});
}

void RecordingAudioPlayer::setPosition(Milliseconds position) {
    // Each call is announced, even for the same position, unlike the buffered position and the
    // duration, which are announced only on change.
    position_ = position;
    positionStream_.add(position);
}

void RecordingAudioPlayer::setBuffered(Milliseconds buffered) {
    if (buffered != buffered_) {
        buffered_ = buffered;
        bufferedStream_.add(buffered);
    }
}

void RecordingAudioPlayer::setDuration(std::optional<Milliseconds> duration) {
    if (duration != duration_) {
        duration_ = duration;
        durationStream_.add(duration);
    }
}

void RecordingAudioPlayer::failPlayback(const QString& message) {
    // The message travels only in the event; the player's state and index stay as they were.
    eventStream_.add(PlaybackEvent{state_.processingState, index_, message});
}

Map songMap(const QString& videoId) {
    return Map{{u"title"_s, u"Song "_s + videoId},
               {u"videoId"_s, videoId},
               {u"artists"_s, List{Map{{u"name"_s, u"Someone"_s}}}},
               {u"thumbnails"_s, List{Map{{u"url"_s, u"https://t/"_s + videoId + u"=w60-h60"_s}}}}};
}

List songList(const QStringList& videoIds) {
    List songs;
    for (const QString& id : videoIds) {
        songs.append(songMap(id));
    }
    return songs;
}

Value watchNextAnswer(const QStringList& videoIds) {
    List rows;
    for (const QString& id : videoIds) {
        // arg() replaces every %1, so one id fills the title, the video id and the thumbnail. It
        // goes into the JSON text unescaped, so it must hold no quotes or backslashes.
        rows.append(parseJson(QStringLiteral(R"({"playlistPanelVideoRenderer": {
            "title": {"runs": [{"text": "Song %1"}]}, "videoId": "%1",
            "thumbnail": {"thumbnails": [{"url": "https://t/%1.jpg"}]}}})")
                                  .arg(id)));
    }
    const Map panel{{u"contents"_s, rows}};
    const Map tab{{u"tabRenderer"_s,
                   Map{{u"content"_s,
                        Map{{u"musicQueueRenderer"_s,
                             Map{{u"content"_s, Map{{u"playlistPanelRenderer"_s, panel}}}}}}}}}};
    return Map{
        {u"contents"_s, Map{{u"singleColumnMusicWatchNextResultsRenderer"_s,
                             Map{{u"tabbedRenderer"_s, Map{{u"watchNextTabbedResultsRenderer"_s,
                                                            Map{{u"tabs"_s, List{tab}}}}}}}}}}};
}

Value playlistSongsAnswer(const QStringList& videoIds) {
    List rows;
    for (const QString& id : videoIds) {
        rows.append(parseJson(QStringLiteral(R"({"musicResponsiveListItemRenderer": {
            "flexColumns": [{"musicResponsiveListItemFlexColumnRenderer": {"text": {"runs": [{"text": "Song %1"}]}}}],
            "playlistItemData": {"videoId": "%1"},
            "thumbnail": {"musicThumbnailRenderer": {"thumbnail": {"thumbnails": [{"url": "https://t/%1.jpg"}]}}}}})")
                                  .arg(id)));
    }
    // The playlist id is fixed; only the rows depend on the argument.
    const Map shelf{{u"musicPlaylistShelfRenderer"_s,
                     Map{{u"playlistId"_s, u"PLabc"_s}, {u"contents"_s, rows}}}};
    return Map{{u"contents"_s,
                Map{{u"twoColumnBrowseResultsRenderer"_s,
                     Map{{u"secondaryContents"_s,
                          Map{{u"sectionListRenderer"_s, Map{{u"contents"_s, List{shelf}}}}}}}}}}};
}

// Keeps order and duplicates, so the result can be compared directly with the ids given to
// songList().
QStringList idsOf(const List& songs) {
    QStringList ids;
    for (const Value& song : songs) {
        ids << song[u"videoId"_s].toText();
    }
    return ids;
}

}  // namespace tunora::services::test
