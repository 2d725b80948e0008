#pragma once

// LyricsBoxCubit: the lyrics panel's state. It looks the lyrics of its song
// up when the song's video id changes (not on every notification of the same
// song), tells the page through lyricsLoaded() whether any were found, and
// holds the display awake (the WakeLock in sl()) while the playback service
// plays and lyrics were found.
//
// Rules the panel relies on:
// - Only the newest lookup reports; an older one that ends later changes
//   nothing. Starting a lookup counts as "no lyrics" until it ends, so the
//   wake lock is let go at once.
// - A song map without a "title" is not looked up: it has no lyrics.
// - The search's stand-in text for a record without plain lyrics ("No
//   Lyrics Found!") is no lyrics.
// - Synced lines are kept in time order (a stable sort: lines of one time
//   keep their order), whatever order the timed text had.
// - Closed (the panel left the layout) or destroyed, it lets the display
//   sleep and reports nothing more.
// - The answers of the last kRemembered songs (by video id) are kept while
//   the program runs: a song looked up before, or a panel made again for
//   it (the window went narrow and wide again), shows its answer without a
//   new lookup. A failed lookup is not kept, so the next one tries again.
//   The answer still reports on a later pass of the loop, as a lookup does.
// - The texts a lookup sends and matches (title, artist, album) are cut to
//   kLookupText characters each: a song's title can be outside text of any
//   length, and the search's matcher compares whole texts.
//
// The playback service and the wake lock are taken from sl() when the model
// is made; they must outlive it (the program's window goes before its
// services).

#include "app/holders/page_cubit.h"
#include "platform/async/notifier.h"
#include "platform/audio/audio_source.h"

#include <QtQml/qqmlregistration.h>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <chrono>
#include <optional>

namespace tunora {
class WakeLock;
}
namespace tunora::services {
class MediaPlayer;
struct Lyrics;
}  // namespace tunora::services

namespace tunora::app {

class LyricsBoxCubit : public tunora::app::PageCubit {
    Q_OBJECT
    QML_ELEMENT
    // The song map of the panel's song (null: none).
    Q_PROPERTY(QVariant song READ song WRITE setSong NOTIFY songChanged)
    Q_PROPERTY(Kind kind READ kind NOTIFY shownChanged)
    // The plain lyrics as shown: a line break before and after.
    Q_PROPERTY(QString plainText READ plainText NOTIFY shownChanged)
    // The synced lines' texts, in time order.
    Q_PROPERTY(QStringList lines READ lines NOTIFY shownChanged)
    Q_PROPERTY(bool hasLyrics READ hasLyrics NOTIFY hasLyricsChanged)
    // The newest lookup is under way.
    Q_PROPERTY(bool looking READ looking NOTIFY lookingChanged)

  public:
    // What the panel shows: the loading indicator (before the first result),
    // "No Lyrics Found" (the lookup failed), the synced or the plain view,
    // or "No Lyrics found!" (a result without either).
    enum class Kind { Waiting, Failed, Synced, Plain, Empty };
    Q_ENUM(Kind)

    // The text the search gives a record without plain lyrics.
    static inline const QString kStandIn = QStringLiteral("No Lyrics Found!");

    static constexpr int kRemembered = 32;
    static constexpr qsizetype kLookupText = 256;

    explicit LyricsBoxCubit(QObject* parent = nullptr);
    // Forgets every answer kept (tests start from none).
    static void forgetAnswers();
    ~LyricsBoxCubit() override;

    QVariant song() const { return song_; }
    void setSong(const QVariant& song);
    Kind kind() const { return kind_; }
    QString plainText() const;
    QStringList lines() const { return texts_; }
    bool hasLyrics() const { return hasLyrics_; }
    bool looking() const { return looking_; }

    // The current line at a position: the last line whose time (in whole
    // milliseconds) is not after it, or 0 when none is.
    static int lineAt(const QList<std::chrono::milliseconds>& times, std::chrono::milliseconds position);
    Q_INVOKABLE int lineAt(double positionMs) const;
    // Milliseconds from the start of the song; 0 for an index out of range.
    Q_INVOKABLE double timeOf(int index) const;
    // The audio player seeks to the line's time (nothing without lines or for
    // an index out of range).
    Q_INVOKABLE void seekToLine(int index);

  Q_SIGNALS:
    void songChanged();
    void shownChanged();
    void hasLyricsChanged();
    void lookingChanged();
    void lyricsLoaded(bool found);

  protected:
    void closing() override;

  private:
    Task<> fetch(Ticket ticket, QString videoId, std::optional<QString> album, std::optional<QString> artist,
                 QString title);
    Task<> recall(Ticket ticket, services::Lyrics lyrics);
    void show(const services::Lyrics& lyrics);
    void report(bool found, Kind kind);
    void setLooking(bool looking);
    void updateWakeLock();
    void detach();

    QVariant song_;
    QString videoId_;
    Kind kind_ = Kind::Waiting;
    QString plain_;
    QStringList texts_;
    QList<std::chrono::milliseconds> times_;
    bool hasLyrics_ = false;
    bool looking_ = false;
    // Taken from sl() when the panel is made; both outlive the window.
    services::MediaPlayer* player_ = nullptr;
    WakeLock* wakeLock_ = nullptr;
    ChangeNotifier::Token buttonToken_ = 0;
};

}  // namespace tunora::app
