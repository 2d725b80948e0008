#pragma once

// MediaPlayer: the playback service. It owns the audio player, turns song
// maps (ItemMap) into queue entries and offers the queue operations the
// screens call; it mirrors the player into the value notifiers the
// now-playing screen and the mini player watch, records play history when
// a new current entry plays, keeps the queue filled with follow-up songs
// and reports the playing position every 10 s while a song plays.
//
// Queue entries: a LocalFileSource when the map's "status" is "DOWNLOADED"
// and its "path" names an existing file, else a byte-range source made by
// `Options::streamSource` (a YouTubeAudioSource in the program) with the
// lower-cased streaming quality of the settings at that moment. Every entry
// carries its media item (mediaItemOf).
//
// Order of playSong calls: each call takes the next value of a counter; a
// call that is no longer the latest stops at its next wait and reports
// nothing.
//
// History: one record per change of the current entry's identity, whether
// the queue was emptied first (playSong), replaced in place (playAll) or the
// player moved to another entry, made once that entry has played: the
// player's events report it ready or completed while it is current. An
// entry that never loads (a refused stream) is never recorded, and the
// statistics ping goes out only for a current entry that has played.
//
// Error contract: playSong and playAll catch their failures, log them and
// leave the button paused. startPlaylistSongs, addToQueue, playNext and
// startRelated let failures of the client, of making an entry or of the
// player reach the caller. A map without a text "videoId" cannot become an
// entry (ProgramError). The listeners, the follow-up fetch, the history and
// the statistics ping never fail outward.
//
// Replacing the queue (startPlaylistSongs, startRelated): the new entries
// are all in hand before the queue is touched, so a failed fetch, an empty
// list or an entry that cannot be made leaves the queue and the song playing
// as they were (and reaches the caller).
//
// A failed entry: each playback error of the player names the entry current
// at that moment on failedSongStream(), once, until that entry loads again.
//
// Follow-up songs and playAll: while a playAll has songs of its list still
// to queue, no follow-up fetch starts; once they are queued, the current
// index is looked at again. So the follow-ups always come after the list's
// songs, however quickly the music service answers.
//
// Lifetime: the service is made once and outlives the operations it runs;
// tasks it started without waiting stop at their next wait when it is gone.

#include "devuduv/mixins/parsers.h"
#include "platform/async/notifier.h"
#include "platform/async/stream.h"
#include "platform/async/task.h"
#include "platform/audio/audio_player_interface.h"
#include "platform/audio/loudness_enhancer.h"

#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tunora::devuduv {
class DEVuduv;
}

namespace tunora::services {

class SettingsManager;

enum class ButtonState { paused, playing, loading };
// "ButtonState." and the value's name.
QString toString(ButtonState state);

// One snapshot of the progress bar; every change makes a new one.
struct ProgressBarState {
    Milliseconds current{0};
    Milliseconds buffered{0};
    // Zero while the player reports no duration.
    Milliseconds total{0};
    friend bool operator==(const ProgressBarState&, const ProgressBarState&) = default;
};

struct CurrentTrack {
    std::optional<int> currentIndex;
    std::optional<MediaItem> currentItem;
    std::optional<AudioQueue> sequence;
};

// The media item of a song map: id "videoId" (a text; ProgramError
// otherwise), title "title" or "Title", album the "name" of "album", artist
// the "name"s of "artists" joined with ",", artwork the first thumbnail's
// "url" with "w60-h60" made "w225-h225" (none without thumbnails), extras
// the map itself.
MediaItem mediaItemOf(const devuduv::ItemMap& song);

class MediaPlayer : public ChangeNotifier {
  public:
    // Records one play (addHistory in the program); not waited for.
    using PlayHistory = std::function<Task<>(devuduv::ItemMap song)>;
    // The byte-range entry of a song: video id, quality text, media item.
    using StreamSource =
        std::function<AudioSourcePtr(QString videoId, QString quality, MediaItem item)>;
    // Starts a periodic timer calling `tick`; it stops when the handle goes.
    using TimerStart =
        std::function<std::shared_ptr<void>(Milliseconds interval, std::function<void()> tick)>;

    struct Options {
        // A YouTubeAudioSource with the build's configuration when empty.
        StreamSource streamSource;
        // A QTimer when empty.
        TimerStart startTimer;
    };

    static constexpr Milliseconds kStatsInterval{10000};
    // Follow-up songs are fetched when fewer entries than this are left from
    // the current one to the end.
    static constexpr int kFollowUpThreshold = 5;

    // `settings` and `client` must outlive the service. Starts the set-up
    // (loudness settings, subscriptions, the statistics timer) without
    // waiting for it.
    MediaPlayer(std::unique_ptr<AudioPlayerInterface> player, SettingsManager& settings,
                devuduv::DEVuduv& client, PlayHistory history, Options options = {});
    ~MediaPlayer() override;

    // The screens play, pause, seek, skip and edit the queue through it.
    AudioPlayerInterface& player() const noexcept { return *player_; }
    LoudnessEnhancer& loudnessEnhancer() noexcept { return loudnessEnhancer_; }

    ValueNotifier<std::optional<MediaItem>> currentSongNotifier;
    ValueNotifier<std::optional<int>> currentIndexNotifier;
    ValueNotifier<ButtonState> buttonState{ButtonState::loading};
    ValueNotifier<LoopMode> loopMode{LoopMode::off};
    ValueNotifier<ProgressBarState> progressNotifier;

    // Plays the song alone; a newer call supersedes it.
    Task<> playSong(devuduv::ItemMap song);
    // Plays the song at `index` and queues up to three that follow it.
    Task<> playAll(List songs, int index = 0);
    // Replaces the queue by the playlist's watch-next list ("playlistId",
    // "params") and plays.
    Task<> startPlaylistSongs(devuduv::ItemMap playlist);
    // A song ("videoId"), a list ("songs") or a playlist ("playlistId"; an
    // artist's mix when "type" is "ARTIST") at the end of the queue.
    Task<> addToQueue(devuduv::ItemMap item);
    // The same, after the current entry; a song into an empty queue becomes
    // its one entry, not played.
    Task<> playNext(devuduv::ItemMap item);
    // Replaces the queue by the item (unless `isArtist`) and its radio, and
    // plays.
    Task<> startRelated(devuduv::ItemMap item, bool isArtist = false);
    // off → all → one → off.
    void changeLoopMode();
    // Turns the audio player's shuffle mode over; the service notifies its
    // listeners once the player reports the new mode.
    void toggleShuffleMode();
    bool shuffleModeEnabled() const noexcept { return player_->shuffleModeEnabled(); }
    // A new stream of the current track, from the player's queue and index.
    ValueStream<CurrentTrack> currentTrackStream() const;
    // The media item of each entry that failed to load or play.
    BroadcastStream<MediaItem> failedSongStream() const { return failedSongs_; }

    // The local file of a "DOWNLOADED" song whose "path" keeps the song-file
    // rule (FileStorage::songFile), else the song's stream entry.
    Task<AudioSourcePtr> getAudioSource(devuduv::ItemMap song);
    Task<> addSongListToQueue(List songs, bool isNext = false);
    // The entries of every song of the list, all made before any is given;
    // the first failure fails the whole call.
    Task<AudioQueue> entriesOf(List songs);
    Task<> addRemainingToPlaylist(List songs, int index);
    Task<> loadLoudnessEnhancer();

    bool isAutofetching() const noexcept { return isAutofetching_; }
    std::uint64_t playRequestId() const noexcept { return playRequestId_; }

  private:
    Task<> init();
    void listenToChangesInPlaylist();
    void listenToPlaybackState();
    void listenToCurrentPosition();
    void listenToBufferedPosition();
    void listenToTotalDuration();
    void listenToChangesInSong();
    void listenToShuffle();
    // A new snapshot with `field` replaced, when it differs.
    void setProgress(Milliseconds ProgressBarState::*field, Milliseconds value);
    void listenToAutofetch();
    void listenToPlayerErrors();
    void listenToPlays();

    void onQueue(const AudioQueue& queue);
    void onIndex(std::optional<int> index);
    void onAutofetchIndex(std::optional<int> index);
    // addRemainingToPlaylist for the playAll of `request` (0: none), which
    // it then tells finishList.
    Task<> queueRemaining(List songs, int index, std::uint64_t request);
    // The playAll of `request` has queued what it will queue: follow-ups may
    // be fetched again, for the index current now.
    void finishList(std::uint64_t request);
    void onPlayerError(const PlaybackEvent& event);
    Task<> fetchFollowUps(QString videoId);
    void sendPlayingStats();
    // Follows the entry the event names as current (in the queue held, which
    // the player's events follow in order) and records its play the first
    // time it is ready or completed since it became current.
    void onPlaybackEvent(const PlaybackEvent& event);
    int positionAfterCurrent() const;
    Task<List> listOf(const devuduv::ItemMap& item);
    // The entry of a song ("videoId"), else the entries of its list.
    Task<AudioQueue> entriesOfItem(devuduv::ItemMap item);
    // Replaces the queue by the entries and plays; empty entries fail
    // (ProgramError) and leave the queue alone.
    void replaceQueue(AudioQueue entries);

    std::unique_ptr<AudioPlayerInterface> player_;
    LoudnessEnhancer loudnessEnhancer_;
    SettingsManager& settings_;
    devuduv::DEVuduv& client_;
    PlayHistory history_;
    Options options_;

    AudioQueue sequence_;
    bool isAutofetching_ = false;
    std::uint64_t playRequestId_ = 0;
    // playAll calls so far, and the one whose list is still being queued
    // (0: none).
    std::uint64_t listRequests_ = 0;
    std::uint64_t pendingList_ = 0;
    // The identity of the entry whose failure was told last; cleared when it
    // loads again.
    QString failedEntry_;
    BroadcastStream<MediaItem> failedSongs_;
    // The identity of the entry the player's latest event named as current,
    // and whether it has played since it became current.
    QString eventEntry_;
    bool eventEntryPlayed_ = false;

    std::vector<Subscription> subscriptions_;
    std::shared_ptr<void> statsTimer_;
    // Tasks started without waiting hold it weakly and stop once it is gone.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tunora::services
