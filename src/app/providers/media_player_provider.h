#pragma once

// MediaPlayerProvider: the playback service as QML sees it, the singleton
// `MediaPlayer` of "Tunora.Views". It offers the very service that start-up
// registered (attach()); its properties mirror the service's notifiers and
// its methods are the operations the mini player and the now-playing page
// call. Without a service (before start-up, after detach()) it shows no
// song, a loading button and zero progress, and its methods do nothing.
//
// Two views of the current song, as the service offers them:
// - song*: MediaPlayer::currentSongNotifier (set at once by playSong); the
//   now-playing page.
// - track*: the latest CurrentTrack of MediaPlayer::currentTrackStream (the
//   player's queue and index); the mini player, which shows nothing until
//   the stream has delivered a record with a current item.
//
// changed() tells every notification of the service itself (queue, current
// entry, shuffle, errors, a song started).
//
// A song that failed to load or play (MediaPlayer::failedSongStream) is told
// as a bottom message naming it, once per failure the service reports.

#include "platform/async/stream.h"
#include "platform/audio/audio_source.h"
#include "platform/value/value.h"
#include "services/media_player/media_player.h"

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <optional>
#include <vector>

class QQmlEngine;
class QJSEngine;

namespace tunora::app {

class MediaPlayerProvider : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(MediaPlayer)
    QML_SINGLETON
    Q_PROPERTY(bool hasSong READ hasSong NOTIFY songChanged)
    Q_PROPERTY(QString videoId READ videoId NOTIFY songChanged)
    Q_PROPERTY(QString title READ title NOTIFY songChanged)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY songChanged)
    Q_PROPERTY(QString thumbnail READ thumbnail NOTIFY songChanged)
    // The song map of the current item (see value_variant.h), or null.
    Q_PROPERTY(QVariant song READ song NOTIFY songChanged)
    Q_PROPERTY(bool hasTrack READ hasTrack NOTIFY trackChanged)
    Q_PROPERTY(QString trackTitle READ trackTitle NOTIFY trackChanged)
    Q_PROPERTY(QString trackSubtitle READ trackSubtitle NOTIFY trackChanged)
    Q_PROPERTY(QString trackThumbnail READ trackThumbnail NOTIFY trackChanged)
    Q_PROPERTY(QString trackVideoId READ trackVideoId NOTIFY trackChanged)
    // -1 for none.
    Q_PROPERTY(int currentIndex READ currentIndex NOTIFY currentIndexChanged)
    Q_PROPERTY(ButtonState buttonState READ buttonState NOTIFY buttonStateChanged)
    Q_PROPERTY(LoopMode loopMode READ loopMode NOTIFY loopModeChanged)
    // The audio player's shuffle mode.
    Q_PROPERTY(bool shuffle READ shuffle NOTIFY shuffleChanged)
    // Milliseconds; total is 0 while the player reports no duration.
    Q_PROPERTY(double position READ position NOTIFY progressChanged)
    Q_PROPERTY(double buffered READ buffered NOTIFY progressChanged)
    Q_PROPERTY(double total READ total NOTIFY progressChanged)
    Q_PROPERTY(bool attached READ attached NOTIFY attachedChanged)

  public:
    enum class ButtonState { Loading, Playing, Paused };
    Q_ENUM(ButtonState)
    enum class LoopMode { Off, All, One };
    Q_ENUM(LoopMode)

    // Not default-constructible: QML takes the process-wide one.
    explicit MediaPlayerProvider(QObject* parent);
    ~MediaPlayerProvider() override;

    static MediaPlayerProvider& instance();
    static MediaPlayerProvider* create(QQmlEngine* qml, QJSEngine* js);

    // Follows `player` from now on (null: none). The service must outlive
    // the attachment; detach (attach(nullptr)) before it goes.
    void attach(services::MediaPlayer* player);
    services::MediaPlayer* service() const { return player_; }
    bool attached() const { return player_ != nullptr; }

    bool hasSong() const { return song_.has_value(); }
    QString videoId() const;
    QString title() const;
    QString subtitle() const;
    QString thumbnail() const;
    QVariant song() const;
    bool hasTrack() const { return track_.has_value(); }
    QString trackTitle() const;
    QString trackSubtitle() const;
    QString trackThumbnail() const;
    QString trackVideoId() const;
    int currentIndex() const { return currentIndex_; }
    ButtonState buttonState() const { return buttonState_; }
    LoopMode loopMode() const { return loopMode_; }
    bool shuffle() const { return shuffle_; }
    double position() const { return double(position_); }
    double buffered() const { return double(buffered_); }
    double total() const { return double(total_); }

    // The audio player's own operations.
    Q_INVOKABLE void play();
    Q_INVOKABLE void pause();
    Q_INVOKABLE void seek(double milliseconds);
    Q_INVOKABLE void next();
    Q_INVOKABLE void previous();
    // The mini player's control: pauses when the audio player is playing at
    // this moment, else plays (whatever the button showed).
    Q_INVOKABLE void playOrPause();
    // The audio player's own playing flag.
    Q_INVOKABLE bool playing() const;
    // off → all → one → off.
    Q_INVOKABLE void changeLoopMode();
    // Turns the shuffle mode over.
    Q_INVOKABLE void toggleShuffle();
    // Plays a copy of the song map (a Value in the variant), not waited for.
    Q_INVOKABLE void playSong(const QVariant& song);

    // The lines under a song's title. The now-playing page: the artist,
    // else the album, else the song map's "subtitle", else "". The mini
    // player: the artist, else the song map's "subtitle", else "".
    static QString pageSubtitleOf(const MediaItem& item);
    static QString barSubtitleOf(const MediaItem& item);
    // The song map's first thumbnail "url", or "".
    static QString thumbnailOf(const MediaItem& item);
    // "<title> could not be played" in the interface's language, the title
    // isolated so that a title of the other direction keeps the order.
    static QString failureTextOf(const QString& title);

  Q_SIGNALS:
    void songChanged();
    void trackChanged();
    void currentIndexChanged();
    void buttonStateChanged();
    void loopModeChanged();
    void shuffleChanged();
    void progressChanged();
    void attachedChanged();
    void changed();

  private:
    void reset();
    void readSong();
    void readIndex();
    void readButton();
    void readLoop();
    void readShuffle();
    void readProgress();
    void readTrack(const std::optional<MediaItem>& item);

    services::MediaPlayer* player_ = nullptr;
    // Listener tokens, by notifier: service, song, index, button, loop,
    // progress.
    std::vector<std::uint64_t> tokens_;
    // The stream lives only as long as a handle to it.
    std::optional<ValueStream<services::CurrentTrack>> trackStream_;
    Subscription trackSubscription_;
    Subscription failureSubscription_;

    std::optional<MediaItem> song_;
    std::optional<MediaItem> track_;
    int currentIndex_ = -1;
    ButtonState buttonState_ = ButtonState::Loading;
    LoopMode loopMode_ = LoopMode::Off;
    bool shuffle_ = false;
    std::int64_t position_ = 0;
    std::int64_t buffered_ = 0;
    std::int64_t total_ = 0;
};

}  // namespace tunora::app
