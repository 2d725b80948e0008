/*
 * Turns song maps into audio sources and hands them to a player it owns, as a single song, a list
 * or an edit of the queue. What the player then does comes back through its streams, and the
 * listeners copy that into the notifiers and start the follow-up fetch, the history record and the
 * error report. The queue listener keeps sequence_, the list in which the index, error and play
 * listeners look up their positions, so it has to see a queue before they see an index into it.
 * playSong and playAll put their own state on the button first and let the player's reports
 * overwrite it. Because the service can go away during a wait, they and the set-up test a weak
 * pointer to alive_ before touching members again.
 */
#include "services/media_player/media_player.h"

#include "devuduv/devuduv.h"
#include "platform/core/error.h"
#include "platform/core/log.h"
#include "services/core/service_support.h"
#include "services/settings/settings_manager.h"
#include "services/storage/file_storage.h"
#include "youtube_unspool/yt_audio_stream/youtube_audio_source.h"

#include <QTimer>
#include <QUrl>

#include <algorithm>

namespace tunora::services {

using namespace Qt::Literals::StringLiterals;

namespace {

const Logger& log() {
    static const Logger logger("MediaPlayer");
    return logger;
}

// Makes a wrong type look like no value, so each caller decides what that means: mediaItemOf
// refuses a song without an id but falls back to a default title.
std::optional<QString> textOf(const Value& value) {
    if (value.isText()) {
        return value.toText();
    }
    return std::nullopt;
}

// The list without its first element (the song it was asked for).
List withoutFirst(const List& songs) {
    List rest;
    // Starting at 1 needs no size check: an empty list and a list of one both give an empty
    // result.
    for (qsizetype i = 1; i < songs.size(); ++i) {
        rest.append(songs.at(i));
    }
    return rest;
}

// A string-keyed copy of a list element; ProgramError for anything but a map.
devuduv::ItemMap songOf(const Value& element) {
    if (!element.isMap()) {
        throw ProgramError(u"A queue entry needs a song map, not "_s + element.typeName());
    }
    return copyOf(element.toMap());
}

AudioSourcePtr youtubeSource(QString videoId, QString quality, MediaItem item) {
    return std::make_shared<unspool::YouTubeAudioSource>(std::move(videoId), std::move(quality),
                                                         std::move(item));
}

// The handle is a shared_ptr<void> that still knows how to destroy the QTimer, so dropping the
// last copy stops the ticks.
std::shared_ptr<void> qtTimer(Milliseconds interval, std::function<void()> tick) {
    auto timer = std::make_shared<QTimer>();
    timer->setInterval(interval);
    // The timer is also the context object, so the connection and the callback end with it.
    QObject::connect(timer.get(), &QTimer::timeout, timer.get(), std::move(tick));
    timer->start();
    return timer;
}

}  // namespace

QString toString(ButtonState state) {
    switch (state) {
        case ButtonState::paused: return u"ButtonState.paused"_s;
        case ButtonState::playing: return u"ButtonState.playing"_s;
        case ButtonState::loading: return u"ButtonState.loading"_s;
    }
    // Reached only by a value outside the enum. With no default case above, the compiler can warn
    // when a new state is left out.
    return {};
}

MediaItem mediaItemOf(const devuduv::ItemMap& song) {
    const std::optional<QString> id = textOf(song[u"videoId"_s]);
    if (!id) {
        throw ProgramError(u"A song without a text \"videoId\" cannot be queued"_s);
    }
    MediaItem item;
    item.id = *id;
    item.title = textOf(song[u"title"_s]).value_or(u"Title"_s);
    const Value album = song[u"album"_s];
    if (album.isMap()) {
        item.album = textOf(album[u"name"_s]);
    }
    const Value artists = song[u"artists"_s];
    if (artists.isList()) {
        QStringList names;
        for (const Value& artist : artists.toList()) {
            // An artist that is no map or has no text name is skipped: names "A", none, "B" give
            // "A,B". A list without a single usable name gives an empty artist text, while a
            // missing list leaves the field unset.
            if (const std::optional<QString> name =
                    artist.isMap() ? textOf(artist[u"name"_s]) : std::nullopt) {
                names << *name;
            }
        }
        item.artist = names.join(u',');
    }
    // Artwork is optional: a song without thumbnails still plays.
    const Value thumbnails = song[u"thumbnails"_s];
    if (thumbnails.isList() && !thumbnails.toList().isEmpty()) {
        const Value first = thumbnails.toList().at(0);
        if (const std::optional<QString> url =
                first.isMap() ? textOf(first[u"url"_s]) : std::nullopt) {
            QString sized = *url;
            // Asks for a larger picture by changing the size inside the address: "=w60-h60"
            // becomes "=w225-h225". An address without that piece stays as it is.
            sized.replace(u"w60-h60"_s, u"w225-h225"_s);
            item.artUri = QUrl(sized);
        }
    }
    item.playable = true;
    // The whole map travels with the entry because onPlaybackEvent later passes it to the history.
    item.extras = song;
    return item;
}

// loudnessEnhancer_ takes a reference to the player, so player_ must stay declared before it. The
// set-up starts last, when both option callbacks are filled in, since it calls startTimer itself.
MediaPlayer::MediaPlayer(std::unique_ptr<AudioPlayerInterface> player, SettingsManager& settings,
                         devuduv::DEVuduv& client, PlayHistory history, Options options)
    : player_(std::move(player)),
      loudnessEnhancer_(*player_),
      settings_(settings),
      client_(client),
      history_(std::move(history)),
      options_(std::move(options)) {
    if (!options_.streamSource) {
        options_.streamSource = &youtubeSource;
    }
    if (!options_.startTimer) {
        options_.startTimer = &qtTimer;
    }
    detach(init(), "MediaPlayer set-up");
}

// Waiting tasks test whether their weak pointer has expired, which happens when alive_ itself is
// destroyed. As the last member declared it goes first, before the timer, the subscriptions and
// the player.
MediaPlayer::~MediaPlayer() { *alive_ = false; }

Task<> MediaPlayer::init() {
    // Taken before the first wait and kept in the coroutine's frame, so it can be asked even after
    // the service is gone.
    const std::weak_ptr<bool> alive = alive_;
    try {
        co_await loadLoudnessEnhancer();
    } catch (...) {
        // Playback goes on without the effect.
        if (!alive.expired()) {
            log().warning(u"Could not apply the loudness settings: "_s +
                          describeException(std::current_exception()));
        }
    }
    if (alive.expired()) {
        co_return;
    }
    // The queue comes first: onIndex ignores an index while sequence_ is empty, and the error and
    // play listeners look their entry up there.
    listenToChangesInPlaylist();
    listenToPlaybackState();
    listenToCurrentPosition();
    listenToBufferedPosition();
    listenToTotalDuration();
    listenToChangesInSong();
    listenToShuffle();
    listenToAutofetch();
    listenToPlayerErrors();
    listenToPlays();
    // The callback may hold a bare this because statsTimer_ is a member, so the timer stops with
    // the service.
    statsTimer_ = options_.startTimer(kStatsInterval, [this] { sendPlayingStats(); });
}

// The gain is read after the wait for the switch, so a change made meanwhile counts. If switching
// fails, the gain is not set and the failure goes to the caller; init logs it and carries on.
Task<> MediaPlayer::loadLoudnessEnhancer() {
    const bool enabled = settings_.loudnessEnabled();
    co_await loudnessEnhancer_.setEnabled(enabled);
    const double gain = settings_.loudnessTargetGain();
    co_await loudnessEnhancer_.setTargetGain(gain);
}

// ---- queue operations

Task<AudioSourcePtr> MediaPlayer::getAudioSource(devuduv::ItemMap song) {
    // Made before the file is considered, so a song without a text id fails even when it has been
    // downloaded.
    MediaItem item = mediaItemOf(song);
    if (song[u"status"_s] == Value(u"DOWNLOADED"_s)) {
        // Only a file that keeps the song-file rule is opened; any other path
        // (a restored record can name anything) plays from the stream.
        if (const std::optional<QString> path = textOf(song[u"path"_s])) {
            if (const std::optional<QString> file = FileStorage::songFile(*path)) {
                co_return std::make_shared<LocalFileSource>(*file, std::move(item));
            }
        }
    }
    // Copied out first: the order in which arguments are built is not fixed, so reading item.id in
    // a call that also moves item could find it emptied.
    QString videoId = item.id;
    // The quality is fixed when the entry is made; changing the setting later does not alter
    // entries already queued.
    co_return options_.streamSource(std::move(videoId), qualityName(settings_.streamingQuality()),
                                    std::move(item));
}

Task<> MediaPlayer::playSong(devuduv::ItemMap song) {
    // Returns before the counter moves, so a map without an id does not cancel a playSong still
    // loading.
    if (!textOf(song[u"videoId"_s])) {
        co_return;
    }
    // With calls 4 and 5 under way, call 4 finds the counter at 5 after its wait and stops,
    // whichever load finishes first.
    const std::uint64_t id = ++playRequestId_;
    const std::weak_ptr<bool> alive = alive_;
    // The life test must come first: it keeps the counter from being read out of a destroyed
    // service.
    const auto superseded = [this, &alive, id] { return alive.expired() || playRequestId_ != id; };

    // Song and loading state are shown before the player has anything to report, so the screen
    // changes at once instead of after the load.
    currentSongNotifier.setValue(mediaItemOf(song));
    buttonState.setValue(ButtonState::loading);
    notifyListeners();

    try {
        player_->pause();
        player_->stop();
        // Checked even between calls that do not wait, so a newer playSong made from within them
        // would still win and keep its sources.
        if (superseded()) {
            co_return;
        }
        player_->clearAudioSources();
        if (superseded()) {
            co_return;
        }
    } catch (...) {
        // Whatever the stop phase met, the load below replaces it.
    }

    try {
        AudioSourcePtr source = co_await getAudioSource(song);
        if (superseded()) {
            co_return;
        }
        co_await player_->setAudioSource(std::move(source));
        if (superseded()) {
            co_return;
        }
        player_->play();
    } catch (...) {
        // A superseded call stays silent about its failure, because the button now belongs to the
        // newer call.
        if (!superseded()) {
            log().warning(u"Error playing song: "_s + describeException(std::current_exception()));
            buttonState.setValue(ButtonState::paused);
            notifyListeners();
        }
    }
}

Task<> MediaPlayer::playAll(List songs, int index) {
    // An empty list changes nothing: the player is not stopped and the button keeps its state.
    if (songs.isEmpty()) {
        co_return;
    }
    const std::weak_ptr<bool> alive = alive_;
    const std::uint64_t request = ++listRequests_;
    // From here until finishList clears it, onAutofetchIndex starts no fetch. Each path through
    // this coroutine that leaves the service alive must therefore lead to finishList, or follow-up
    // songs would stay off.
    pendingList_ = request;
    buttonState.setValue(ButtonState::loading);
    notifyListeners();
    // Says who ends the pending list: queueRemaining once the rest has been posted, this call
    // otherwise.
    bool restQueued = false;
    try {
        player_->stop();
        // Tested inside the try and after the stop, so a bad index ends like a failed load:
        // logged, with the button paused. For 3 songs the valid range is 0 to 2.
        if (index < 0 || index >= songs.size()) {
            throw ProgramError(u"No song at index %1 of %2"_s.arg(index).arg(songs.size()));
        }
        devuduv::ItemMap chosen = songOf(songs.at(index));
        AudioSourcePtr source = co_await getAudioSource(std::move(chosen));
        if (alive.expired()) {
            co_return;
        }
        co_await player_->setAudioSource(std::move(source));
        if (alive.expired()) {
            co_return;
        }
        player_->play();
        // Only the size counts here, not the index. For the last song, index 2 of 3,
        // queueRemaining finds nothing to add but still calls finishList.
        if (songs.size() > 1) {
            restQueued = true;
            // Runs from the event loop, so the chosen song is told to play before the others are
            // prepared. The list and index are copied because this frame may be gone by then.
            postToLoop([this, alive, songs, index, request] {
                if (!alive.expired()) {
                    detach(queueRemaining(songs, index, request), "queueing the rest of a list");
                }
            });
        }
    } catch (...) {
        if (!alive.expired()) {
            log().warning(u"Error in playAll: "_s + describeException(std::current_exception()));
            buttonState.setValue(ButtonState::paused);
            notifyListeners();
        }
    }
    // A list of one song and a failed start come here, as no other task will release the pending
    // list for them.
    if (!restQueued && !alive.expired()) {
        finishList(request);
    }
}

Task<> MediaPlayer::addRemainingToPlaylist(List songs, int index) {
    // Request 0 stands for no playAll, so the pending list of a running one is left alone.
    return queueRemaining(std::move(songs), index, 0);
}

Task<> MediaPlayer::queueRemaining(List songs, int index, std::uint64_t request) {
    const std::weak_ptr<bool> alive = alive_;
    try {
        int added = 0;
        // The limit counts songs added, not songs tried. With index 4 in a list of 10, songs 5, 6
        // and 7 are queued; if 6 cannot be made, it is 5, 7 and 8.
        for (qsizetype i = qsizetype(index) + 1; i < songs.size() && added < 3; ++i) {
            try {
                devuduv::ItemMap song = songOf(songs.at(i));
                AudioSourcePtr source = co_await getAudioSource(std::move(song));
                if (alive.expired()) {
                    co_return;
                }
                player_->addAudioSource(std::move(source));
                ++added;
            } catch (...) {
                // A song that cannot be queued is left out; the next one takes its place.
            }
        }
    } catch (...) {
        if (!alive.expired()) {
            log().warning(u"Error adding remaining songs: "_s +
                          describeException(std::current_exception()));
        }
    }
    if (!alive.expired() && request != 0) {
        finishList(request);
    }
}

void MediaPlayer::finishList(std::uint64_t request) {
    // When playAll 2 starts while the list of playAll 1 is still being queued, the end of 1 finds
    // pendingList_ at 2 and leaves it, so follow-ups wait for 2.
    if (pendingList_ != request) {
        return;  // a later playAll has its own list to queue
    }
    pendingList_ = 0;
    // Index changes reported while the list was pending were dropped, so the check is made by hand
    // now. Without it a short queue would wait for the next index change.
    onAutofetchIndex(player_->currentIndex());
}

int MediaPlayer::positionAfterCurrent() const {
    // No current entry counts as -1 and gives 0, the front. With index 2 in a queue of 5 the
    // result is 3; the clamp keeps it within the queue should the index lie beyond its end.
    const int after = player_->currentIndex().value_or(-1) + 1;
    return std::clamp(after, 0, int(player_->queue().size()));
}

Task<AudioQueue> MediaPlayer::entriesOf(List songs) {
    AudioQueue entries;
    entries.reserve(std::size_t(songs.size()));
    // Entries are made one after another, which keeps the order of the list. A failure drops those
    // already made, as they are held only here.
    for (const Value& element : songs) {
        devuduv::ItemMap song = songOf(element);
        entries.push_back(co_await getAudioSource(std::move(song)));
    }
    co_return entries;
}

Task<> MediaPlayer::addSongListToQueue(List songs, bool isNext) {
    if (songs.isEmpty()) {
        co_return;
    }
    // Every entry is made before any is added, so a failure adds nothing.
    AudioQueue entries = co_await entriesOf(std::move(songs));
    // The position is worked out after the wait, so the songs follow whichever entry is current by
    // then, not the one current at the call.
    if (isNext) {
        player_->insertAudioSources(positionAfterCurrent(), std::move(entries));
    } else {
        player_->addAudioSources(std::move(entries));
    }
}

void MediaPlayer::replaceQueue(AudioQueue entries) {
    if (entries.empty()) {
        throw ProgramError(u"There are no songs to play"_s);
    }
    // Once the empty queue is reported, onQueue forgets the old index, so the new entries start
    // from 0.
    player_->clearAudioSources();
    player_->addAudioSources(std::move(entries));
    player_->play();
}

Task<> MediaPlayer::startPlaylistSongs(devuduv::ItemMap playlist) {
    devuduv::NextSongListArgs args;
    args.playlistId = textOf(playlist[u"playlistId"_s]);
    args.params = textOf(playlist[u"params"_s]);
    List songs = co_await client_.getNextSongList(std::move(args));
    // The entries are complete before replaceQueue runs, so the old queue keeps playing during
    // both waits.
    replaceQueue(co_await entriesOf(std::move(songs)));
}

// "songs" wins over "playlistId" when both are present. A value of the wrong type fails instead of
// falling through to the next key.
Task<List> MediaPlayer::listOf(const devuduv::ItemMap& item) {
    const Value songs = item[u"songs"_s];
    if (!songs.isNull()) {
        if (!songs.isList()) {
            throw ProgramError(u"\"songs\" is not a list"_s);
        }
        co_return songs.toList();
    }
    const Value playlistId = item[u"playlistId"_s];
    if (!playlistId.isNull()) {
        if (!playlistId.isText()) {
            throw ProgramError(u"\"playlistId\" is not a text"_s);
        }
        // An artist's id is asked for as a watch-next list, other ids as the songs of a playlist.
        if (item[u"type"_s] == Value(u"ARTIST"_s)) {
            devuduv::NextSongListArgs args;
            args.playlistId = playlistId.toText();
            co_return co_await client_.getNextSongList(std::move(args));
        }
        co_return co_await client_.getPlaylistSongs(playlistId.toText());
    }
    // Neither key gives an empty list, not a failure: addSongListToQueue ignores it, while
    // replaceQueue refuses to play nothing.
    co_return List();
}

Task<AudioQueue> MediaPlayer::entriesOfItem(devuduv::ItemMap item) {
    // Any value that is not null chooses the single song, so a "videoId" that is no text fails in
    // mediaItemOf and is not taken for a list.
    if (!item[u"videoId"_s].isNull()) {
        AudioSourcePtr source = co_await getAudioSource(std::move(item));
        AudioQueue one;
        one.push_back(std::move(source));
        co_return one;
    }
    List songs = co_await listOf(item);
    co_return co_await entriesOf(std::move(songs));
}

Task<> MediaPlayer::addToQueue(devuduv::ItemMap item) {
    if (!item[u"videoId"_s].isNull()) {
        AudioSourcePtr source = co_await getAudioSource(item);
        player_->addAudioSource(std::move(source));
        co_return;
    }
    List songs = co_await listOf(item);
    co_await addSongListToQueue(std::move(songs));
}

Task<> MediaPlayer::playNext(devuduv::ItemMap item) {
    if (!item[u"videoId"_s].isNull()) {
        AudioSourcePtr source = co_await getAudioSource(item);
        // Looked at after the wait, since the queue may have been filled or emptied while the
        // entry was being made.
        if (player_->queue().empty()) {
            co_await player_->setAudioSource(std::move(source));
        } else {
            player_->insertAudioSource(positionAfterCurrent(), std::move(source));
        }
        co_return;
    }
    List songs = co_await listOf(item);
    co_await addSongListToQueue(std::move(songs), true);
}

Task<> MediaPlayer::startRelated(devuduv::ItemMap item, bool isArtist) {
    AudioQueue entries;
    // For an artist nothing of the item itself is queued, so the radio has to supply all the
    // entries.
    if (!isArtist) {
        entries = co_await entriesOfItem(item);
    }
    devuduv::NextSongListArgs args;
    args.videoId = textOf(item[u"videoId"_s]);
    args.playlistId = textOf(item[u"playlistRadioId"_s]);
    args.radio = true;
    List songs = co_await client_.getNextSongList(std::move(args));
    // A song item already has its own entry, so keeping the radio's first song would queue it
    // twice. One song and a radio list of 25 make 1 + 24 = 25 entries.
    AudioQueue radio = co_await entriesOf(withoutFirst(songs));
    entries.insert(entries.end(), std::make_move_iterator(radio.begin()),
                   std::make_move_iterator(radio.end()));
    replaceQueue(std::move(entries));
}

void MediaPlayer::changeLoopMode() {
    switch (loopMode.value()) {
        case LoopMode::off: loopMode.setValue(LoopMode::all); break;
        case LoopMode::all: loopMode.setValue(LoopMode::one); break;
        case LoopMode::one: loopMode.setValue(LoopMode::off); break;
    }
    // The mode goes from the notifier to the player; no listener here copies it back.
    player_->setLoopMode(loopMode.value());
}

void MediaPlayer::toggleShuffleMode() {
    player_->setShuffleModeEnabled(!player_->shuffleModeEnabled());
}

ValueStream<CurrentTrack> MediaPlayer::currentTrackStream() const {
    return combineLatest(player_->queueStream(), player_->currentIndexStream(),
                         [](const AudioQueue& queue, const std::optional<int>& index) {
                             CurrentTrack track{index, std::nullopt, queue};
                             // Queue and index come from two streams, so one may be ahead of the
                             // other. Index 4 with a queue just cut to 3 entries gives no current
                             // item until the next pair arrives.
                             if (index && *index >= 0 && *index < int(queue.size()) &&
                                 queue[std::size_t(*index)] && queue[std::size_t(*index)]->tag()) {
                                 track.currentItem = queue[std::size_t(*index)]->tag();
                             }
                             return track;
                         });
}

// ---- listeners

void MediaPlayer::listenToChangesInPlaylist() {
    subscriptions_.push_back(
        player_->queueStream().listen([this](const AudioQueue& queue) { onQueue(queue); }));
}

void MediaPlayer::onQueue(const AudioQueue& queue) {
    // A report of the queue already held is dropped, so listeners are not notified for nothing.
    if (queue == sequence_) {
        return;
    }
    if (queue.empty()) {
        currentSongNotifier.setValue(std::nullopt);
        // The index must go too: a kept one would be applied to the next queue, which should begin
        // at 0.
        currentIndexNotifier.setValue(std::nullopt);
        sequence_ = AudioQueue();
    } else {
        sequence_ = queue;
        if (!currentIndexNotifier.value()) {
            currentIndexNotifier.setValue(0);
        }
        // The song is looked up again even when the index stays the same. If A leaves the queue A,
        // B at index 0, the index is still 0 but the song is now B, a change onIndex would pass
        // over.
        const int index = currentIndexNotifier.value().value_or(0);
        if (index >= 0 && index < int(sequence_.size()) && sequence_[std::size_t(index)]->tag()) {
            currentSongNotifier.setValue(sequence_[std::size_t(index)]->tag());
        } else {
            currentSongNotifier.setValue(std::nullopt);
        }
    }
    notifyListeners();
}

void MediaPlayer::listenToChangesInSong() {
    subscriptions_.push_back(player_->currentIndexStream().listen(
        [this](const std::optional<int>& index) { onIndex(index); }));
}

void MediaPlayer::onIndex(std::optional<int> index) {
    // An unchanged index is ignored because onQueue already handles a new song under the same
    // index. While no queue is held, an index has nothing to point at.
    if (sequence_.empty() || index == currentIndexNotifier.value()) {
        return;
    }
    currentIndexNotifier.setValue(index);
    if (index && *index >= 0 && *index < int(sequence_.size()) &&
        sequence_[std::size_t(*index)]->tag()) {
        currentSongNotifier.setValue(sequence_[std::size_t(*index)]->tag());
    } else {
        currentSongNotifier.setValue(std::nullopt);
    }
    notifyListeners();
}

void MediaPlayer::listenToPlaybackState() {
    subscriptions_.push_back(player_->playerStateStream().listen([this](const PlayerState& state) {
        // Loading and buffering show the loading button whether or not the player is set to play;
        // only when ready does its playing flag decide.
        switch (state.processingState) {
            case ProcessingState::loading:
            case ProcessingState::buffering: buttonState.setValue(ButtonState::loading); break;
            case ProcessingState::ready:
                buttonState.setValue(state.playing ? ButtonState::playing : ButtonState::paused);
                break;
            case ProcessingState::completed:
                // The last song waits at its start, unless the player has
                // taken up another load since (a pause would stop that).
                if (player_->processingState() == ProcessingState::completed) {
                    player_->seek(Milliseconds(0));
                    player_->pause();
                }
                buttonState.setValue(ButtonState::paused);
                break;
            case ProcessingState::idle: buttonState.setValue(ButtonState::paused); break;
        }
    }));
}

// The pointer to member lets three listeners share this code. The snapshot is copied first, so the
// two other values survive: a position of 6 s replaces 5 s and leaves buffered and total alone. An
// equal value sets nothing.
void MediaPlayer::setProgress(Milliseconds ProgressBarState::*field, Milliseconds value) {
    if (progressNotifier.value().*field != value) {
        ProgressBarState next = progressNotifier.value();
        next.*field = value;
        progressNotifier.setValue(next);
    }
}

void MediaPlayer::listenToCurrentPosition() {
    subscriptions_.push_back(player_->positionStream().listen([this](const Milliseconds& position) {
        setProgress(&ProgressBarState::current, position);
    }));
}

void MediaPlayer::listenToBufferedPosition() {
    subscriptions_.push_back(
        player_->bufferedPositionStream().listen([this](const Milliseconds& buffered) {
            setProgress(&ProgressBarState::buffered, buffered);
        }));
}

void MediaPlayer::listenToTotalDuration() {
    subscriptions_.push_back(
        player_->durationStream().listen([this](const std::optional<Milliseconds>& duration) {
            setProgress(&ProgressBarState::total, duration.value_or(Milliseconds(0)));
        }));
}

void MediaPlayer::listenToShuffle() {
    // The reported value is not needed: shuffleModeEnabled() asks the player directly.
    subscriptions_.push_back(
        player_->shuffleModeEnabledStream().listen([this](const bool&) { notifyListeners(); }));
}

void MediaPlayer::listenToAutofetch() {
    // A second subscription beside onIndex, which returns early for an index it already holds;
    // this one looks at each index reported.
    subscriptions_.push_back(player_->currentIndexStream().listen(
        [this](const std::optional<int>& index) { onAutofetchIndex(index); }));
}

void MediaPlayer::onAutofetchIndex(std::optional<int> index) {
    if (!index) {
        return;
    }
    const AudioQueue& queue = player_->queue();
    // The current entry counts as left. In a queue of 10, index 5 leaves 5 and fetches nothing,
    // while index 6 leaves 4 and goes on.
    if (int(queue.size()) - *index >= kFollowUpThreshold) {
        return;
    }
    // One fetch runs at a time, and none while a playAll list is pending, as its songs must come
    // before the follow-ups.
    if (!settings_.autofetchSongs() || isAutofetching_ || pendingList_ != 0) {
        return;
    }
    // The test above also lets through an index past the end, so the range is checked before the
    // entry is read.
    if (*index < 0 || *index >= int(queue.size()) || !queue[std::size_t(*index)]->tag()) {
        return;
    }
    // Set before the fetch starts, so an index reported meanwhile cannot start a second one and
    // add the same songs twice.
    isAutofetching_ = true;
    detach(fetchFollowUps(queue[std::size_t(*index)]->tag()->id), "fetching follow-up songs");
}

Task<> MediaPlayer::fetchFollowUps(QString videoId) {
    const std::weak_ptr<bool> alive = alive_;
    try {
        devuduv::NextSongListArgs args;
        args.videoId = std::move(videoId);
        List songs = co_await client_.getNextSongList(std::move(args));
        if (!alive.expired()) {
            // The first song is the one the fetch was made for and is already queued. One entry
            // that cannot be made fails the whole batch, and nothing is added.
            co_await addSongListToQueue(withoutFirst(songs));
        }
    } catch (...) {
        // Nothing is added; the next index change may try again.
    }
    // Cleared after success and failure alike, and only once the songs are in; left set, it would
    // block later fetches.
    if (!alive.expired()) {
        isAutofetching_ = false;
    }
}

void MediaPlayer::listenToPlayerErrors() {
    subscriptions_.push_back(player_->playbackEventStream().listen(
        [this](const PlaybackEvent& event) { onPlayerError(event); }));
}

void MediaPlayer::onPlayerError(const PlaybackEvent& event) {
    // The index belongs to the queue held (see onPlaybackEvent).
    const std::optional<int> index = event.currentIndex;
    // Holds its own share of the entry, because the notifications below may lead to a queue change
    // that replaces sequence_.
    const AudioSourcePtr entry = index && *index >= 0 && *index < int(sequence_.size())
                                     ? sequence_[std::size_t(*index)]
                                     : nullptr;
    if (!event.error) {
        // A new load of the failed entry may fail again and is told again.
        if (event.processingState == ProcessingState::loading && entry &&
            entry->identity() == failedEntry_) {
            failedEntry_.clear();
        }
        return;
    }
    buttonState.setValue(ButtonState::paused);
    notifyListeners();
    if (entry && entry->identity() != failedEntry_) {
        // Remembered before the song is told, so an error reported again from within that call is
        // not told twice.
        failedEntry_ = entry->identity();
        if (entry->tag()) {
            failedSongs_.add(*entry->tag());
        }
    }
}

void MediaPlayer::listenToPlays() {
    subscriptions_.push_back(player_->playbackEventStream().listen(
        [this](const PlaybackEvent& event) { onPlaybackEvent(event); }));
}

void MediaPlayer::onPlaybackEvent(const PlaybackEvent& event) {
    // An error neither changes the followed entry nor counts as a play.
    if (event.error) {
        return;
    }
    // Each event carries the index of its moment and follows the queue event
    // of every edit before it, so the index belongs to the queue held.
    const std::optional<int> index = event.currentIndex;
    if (!index || *index < 0 || *index >= int(sequence_.size())) {
        // With no current entry the old identity is forgotten, so the same entry coming back later
        // counts as a new play.
        eventEntry_.clear();
        eventEntryPlayed_ = false;
        return;
    }
    const AudioSourcePtr& entry = sequence_[std::size_t(*index)];
    // Compared by identity, not by index: removing an earlier song moves the current entry from 3
    // to 2 but starts no new record.
    if (entry->identity() != eventEntry_) {
        eventEntry_ = entry->identity();
        eventEntryPlayed_ = false;
    }
    const bool played = event.processingState == ProcessingState::ready ||
                        event.processingState == ProcessingState::completed;
    if (!played || eventEntryPlayed_) {
        return;
    }
    // Set before the record is made and kept until the entry changes, so ready, buffering, ready
    // again gives one record.
    eventEntryPlayed_ = true;
    if (entry->tag() && entry->tag()->extras.isMap()) {
        detach(history_(entry->tag()->extras.toMap()), "recording a play");
    }
}

void MediaPlayer::sendPlayingStats() {
    // Playing alone is not enough: a player can be set to play while its entry still loads.
    // eventEntryPlayed_ holds the ping back until onPlaybackEvent has seen that entry ready or
    // completed.
    if (!currentSongNotifier.value() || !player_->playing() || !eventEntryPlayed_) {
        return;
    }
    const std::chrono::microseconds position = player_->position();
    detach(client_.addPlayingStats(currentSongNotifier.value()->id, position),
           "the play-statistics ping");
}

}  // namespace tunora::services
