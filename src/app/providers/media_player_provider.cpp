/*
 * Mirrors a playback service into plain members for QML and passes QML's commands on to the
 * service or its audio player. attach() subscribes to the notifiers and streams; a notification
 * runs a read function that copies the value into a member and emits the matching signal, and the
 * getters answer from those copies. Index, button, loop, shuffle and progress signal only a
 * difference, while song and track signal every delivery. The commands change no mirrored member
 * themselves, so their effect shows once the service notifies.
 */
#include "app/providers/media_player_provider.h"

#include "app/shell/bottom_message.h"
#include "app/views/item_rules.h"
#include "app/views/qml_guard.h"
#include "app/views/value_variant.h"
#include "generated/l10n/s.h"
#include "platform/async/task.h"
#include "platform/audio/audio_source.h"
#include "platform/core/log.h"
#include "services/media_player/media_player.h"

#include <QQmlEngine>

#include <algorithm>
#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace tunora::app {

namespace {

QString textOf(const Value& value) { return value.isText() ? value.toText() : QString(); }

// Extras that are not a map count as an empty song map, so the lookups made on it need no check of
// their own.
Map songMapOf(const MediaItem& item) { return item.extras.isMap() ? item.extras.toMap() : Map(); }

const Logger& log() {
    static const Logger logger("MediaPlayer");
    return logger;
}

}  // namespace

MediaPlayerProvider::MediaPlayerProvider(QObject* parent) : QObject(parent) {}

// The listeners capture this, so they have to be removed before the members go. A service still
// attached at this point must still exist, because its notifiers are called.
MediaPlayerProvider::~MediaPlayerProvider() { attach(nullptr); }

MediaPlayerProvider& MediaPlayerProvider::instance() {
    // Built on the first call and destroyed at process exit, which is later than a service owned
    // by start-up may live; hence the need to detach first.
    static MediaPlayerProvider provider(nullptr);
    return provider;
}

MediaPlayerProvider* MediaPlayerProvider::create(QQmlEngine*, QJSEngine*) {
    MediaPlayerProvider* provider = &instance();
    // Without this the engine would take the object as its own and delete it, and a function-local
    // static must not be deleted.
    QQmlEngine::setObjectOwnership(provider, QQmlEngine::CppOwnership);
    return provider;
}

// Leaves the old service completely before taking the new one: listeners, subscriptions and stream
// first, then the mirrored values. Attaching the same service again is therefore a full
// resubscription, with no listener doubled.
void MediaPlayerProvider::attach(services::MediaPlayer* player) {
    if (player_ != nullptr) {
        // Token i is handed back to notifier i, so this list must keep the order in which tokens_
        // is filled below. A notifier added to one list has to be added to the other at the same
        // place.
        ChangeNotifier* notifiers[] = {player_,
                                       &player_->currentSongNotifier,
                                       &player_->currentIndexNotifier,
                                       &player_->buttonState,
                                       &player_->loopMode,
                                       &player_->progressNotifier};
        for (std::size_t i = 0; i < tokens_.size(); ++i) {
            notifiers[i]->removeListener(tokens_[i]);
        }
        tokens_.clear();
        trackSubscription_.cancel();
        failureSubscription_.cancel();
        trackStream_.reset();
    }
    // Taken before player_ is overwritten. Changing from none to a service, or back, signals
    // attachedChanged(); replacing one service with another leaves attached true and signals
    // nothing.
    const bool wasAttached = player_ != nullptr;
    player_ = player;
    // Clears what the old service left, so that none of it remains if the new one has no song or
    // track. player_ is already the new service when these signals go out.
    reset();
    if (player_ != nullptr) {
        tokens_ = {
            player_->addListener([this] {
                readShuffle();
                Q_EMIT changed();
            }),
            player_->currentSongNotifier.addListener([this] { readSong(); }),
            player_->currentIndexNotifier.addListener([this] { readIndex(); }),
            player_->buttonState.addListener([this] { readButton(); }),
            player_->loopMode.addListener([this] { readLoop(); }),
            player_->progressNotifier.addListener([this] { readProgress(); }),
        };
        // Takes over what the service holds already, so that a provider attached in the middle of
        // a song doesn't wait for the next notification to show it.
        readSong();
        readIndex();
        readButton();
        readLoop();
        readShuffle();
        readProgress();
        trackStream_ = player_->currentTrackStream();
        trackSubscription_ =
            trackStream_->listen([this](const services::CurrentTrack& track) { readTrack(track.currentItem); });
        failureSubscription_ = player_->failedSongStream().listen(
            [](const MediaItem& item) { BottomMessage::instance().showText(failureTextOf(item.title)); });
    }
    if (wasAttached != (player_ != nullptr)) {
        Q_EMIT attachedChanged();
    }
}

// Puts the members back to their initial values and signals only those that differed, so a reset
// of an untouched provider is silent.
void MediaPlayerProvider::reset() {
    const bool hadSong = song_.has_value();
    const bool hadTrack = track_.has_value();
    // Song and track are both cleared before either signal, so a handler of songChanged() can't
    // still find the old track.
    song_.reset();
    track_.reset();
    if (hadSong) {
        Q_EMIT songChanged();
    }
    if (hadTrack) {
        Q_EMIT trackChanged();
    }
    if (currentIndex_ != -1) {
        currentIndex_ = -1;
        Q_EMIT currentIndexChanged();
    }
    if (buttonState_ != ButtonState::Loading) {
        buttonState_ = ButtonState::Loading;
        Q_EMIT buttonStateChanged();
    }
    if (loopMode_ != LoopMode::Off) {
        loopMode_ = LoopMode::Off;
        Q_EMIT loopModeChanged();
    }
    if (shuffle_) {
        shuffle_ = false;
        Q_EMIT shuffleChanged();
    }
    if (position_ != 0 || buffered_ != 0 || total_ != 0) {
        position_ = buffered_ = total_ = 0;
        Q_EMIT progressChanged();
    }
}

void MediaPlayerProvider::readSong() {
    const std::optional<MediaItem>& item = player_->currentSongNotifier.value();
    // The notifier tells a new item of the same song too (its song map may
    // differ), so the whole item is taken every time.
    song_ = item;
    Q_EMIT songChanged();
}

void MediaPlayerProvider::readIndex() {
    const int index = player_->currentIndexNotifier.value().value_or(-1);
    if (index != currentIndex_) {
        currentIndex_ = index;
        Q_EMIT currentIndexChanged();
    }
}

void MediaPlayerProvider::readButton() {
    // Stays Loading should the service's value match none of the cases.
    ButtonState state = ButtonState::Loading;
    switch (player_->buttonState.value()) {
        case services::ButtonState::loading: state = ButtonState::Loading; break;
        case services::ButtonState::playing: state = ButtonState::Playing; break;
        case services::ButtonState::paused: state = ButtonState::Paused; break;
    }
    if (state != buttonState_) {
        buttonState_ = state;
        Q_EMIT buttonStateChanged();
    }
}

void MediaPlayerProvider::readLoop() {
    LoopMode mode = LoopMode::Off;
    switch (player_->loopMode.value()) {
        case tunora::LoopMode::off: mode = LoopMode::Off; break;
        case tunora::LoopMode::all: mode = LoopMode::All; break;
        case tunora::LoopMode::one: mode = LoopMode::One; break;
    }
    if (mode != loopMode_) {
        loopMode_ = mode;
        Q_EMIT loopModeChanged();
    }
}

void MediaPlayerProvider::readShuffle() {
    const bool shuffle = player_->shuffleModeEnabled();
    if (shuffle != shuffle_) {
        shuffle_ = shuffle;
        Q_EMIT shuffleChanged();
    }
}

// Position, buffered and total share one signal, sent after all three are stored, so a handler
// never reads a new position against an old total.
void MediaPlayerProvider::readProgress() {
    const services::ProgressBarState& progress = player_->progressNotifier.value();
    const std::int64_t current = progress.current.count();
    const std::int64_t buffered = progress.buffered.count();
    const std::int64_t total = progress.total.count();
    if (current != position_ || buffered != buffered_ || total != total_) {
        position_ = current;
        buffered_ = buffered;
        total_ = total;
        Q_EMIT progressChanged();
    }
}

void MediaPlayerProvider::readTrack(const std::optional<MediaItem>& item) {
    // An empty item is taken as well: hasTrack turns false and the track texts become "".
    track_ = item;
    Q_EMIT trackChanged();
}

QString MediaPlayerProvider::pageSubtitleOf(const MediaItem& item) {
    // What counts is that the artist is present, not that it has text: an artist of "" is returned
    // as it is and the album is not tried.
    if (item.artist) {
        return *item.artist;
    }
    if (item.album) {
        return *item.album;
    }
    // A "subtitle" that is not text gives "" through textOf().
    return textOf(songMapOf(item).value(u"subtitle"_s));
}

QString MediaPlayerProvider::barSubtitleOf(const MediaItem& item) {
    if (item.artist) {
        return *item.artist;
    }
    return textOf(songMapOf(item).value(u"subtitle"_s));
}

QString MediaPlayerProvider::thumbnailOf(const MediaItem& item) { return firstThumbnailUrl(songMapOf(item)); }

QString MediaPlayerProvider::failureTextOf(const QString& title) {
    // First strong isolate … pop directional isolate: the title lays itself
    // out in its own direction inside the sentence's.
    const QString isolated = QChar(0x2068) + title + QChar(0x2069);
    // The title goes in after the sentence is translated, and replace() doesn't search inserted
    // text again, so a title that itself contains "{title}" is left intact.
    return l10n::S().Could_Not_Be_Played().replace(u"{title}"_s, isolated);
}

// These getters read the stored copies and never player_, so they work without a service, giving
// "" when there is no song or track.
QString MediaPlayerProvider::videoId() const { return song_ ? song_->id : QString(); }
QString MediaPlayerProvider::title() const { return song_ ? song_->title : QString(); }
QString MediaPlayerProvider::subtitle() const { return song_ ? pageSubtitleOf(*song_) : QString(); }
QString MediaPlayerProvider::thumbnail() const { return song_ ? thumbnailOf(*song_) : QString(); }
// No song gives an invalid QVariant, while a song whose extras are no map gives an empty map; QML
// can tell the two apart.
QVariant MediaPlayerProvider::song() const { return song_ ? toVariant(Value(songMapOf(*song_))) : QVariant(); }
QString MediaPlayerProvider::trackTitle() const { return track_ ? track_->title : QString(); }
QString MediaPlayerProvider::trackSubtitle() const { return track_ ? barSubtitleOf(*track_) : QString(); }
QString MediaPlayerProvider::trackThumbnail() const { return track_ ? thumbnailOf(*track_) : QString(); }
QString MediaPlayerProvider::trackVideoId() const { return track_ ? track_->id : QString(); }

void MediaPlayerProvider::play() {
    guarded(log(), "Playing", [&] {
        if (player_ != nullptr) {
            player_->player().play();
        }
    });
}

void MediaPlayerProvider::pause() {
    guarded(log(), "Pausing", [&] {
        if (player_ != nullptr) {
            player_->player().pause();
        }
    });
}

void MediaPlayerProvider::seek(double milliseconds) {
    guarded(log(), "Seeking", [&] {
        if (player_ != nullptr) {
            // Rounded to whole milliseconds, then held at zero or above: 1499.6 seeks to 1500 and
            // -20 to 0.
            player_->player().seek(Milliseconds(std::max<std::int64_t>(0, std::llround(milliseconds))));
        }
    });
}

void MediaPlayerProvider::next() {
    guarded(log(), "Going to the next song", [&] {
        if (player_ != nullptr) {
            player_->player().seekToNext();
        }
    });
}

void MediaPlayerProvider::previous() {
    guarded(log(), "Going to the previous song", [&] {
        if (player_ != nullptr) {
            player_->player().seekToPrevious();
        }
    });
}

bool MediaPlayerProvider::playing() const {
    // Assigned only inside the guarded call, so false is the answer on a path that doesn't reach
    // the assignment.
    bool playing = false;
    guarded(log(), "Reading the playing flag",
            [this, &playing] { playing = player_ != nullptr && player_->player().playing(); });
    return playing;
}

// Asks the audio player afresh instead of using buttonState_, which has a third state, Loading,
// that doesn't say which way to switch.
void MediaPlayerProvider::playOrPause() {
    if (playing()) {
        pause();
    } else {
        play();
    }
}

void MediaPlayerProvider::changeLoopMode() {
    guarded(log(), "Changing the loop mode", [&] {
        if (player_ != nullptr) {
            player_->changeLoopMode();
        }
    });
}

void MediaPlayerProvider::toggleShuffle() {
    guarded(log(), "Changing the shuffle mode", [&] {
        if (player_ != nullptr) {
            player_->toggleShuffleMode();
        }
    });
}

void MediaPlayerProvider::playSong(const QVariant& song) {
    guarded(log(), "Playing a song", [&] {
        const Value value = fromVariant(song);
        if (player_ != nullptr && value.isMap()) {
            // The deep copy keeps the service's map apart from the value QML holds, so later
            // changes on one side don't reach the other. The task is detached because this call
            // returns to QML without awaiting it. A variant that holds no map is ignored.
            detach(player_->playSong(value.toMap().deepCopy()), "playing a song");
        }
    });
}

}  // namespace tunora::app
