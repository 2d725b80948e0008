#pragma once

// SongWindowModel: the state and actions of the song window for one item
// with a "videoId". It never changes the item; every action that hands the
// item on passes a copy. The favourite row follows the whole "FAVOURITES"
// box: favourite changes after every change of the box.
//
// Every action is run after the window closed itself (the QML side closes
// first); messages go to the program window through itemActions().

#include "platform/value/value.h"

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QVariant>

#include <functional>
#include <memory>

namespace tunora::larder {
class Box;
}
namespace tunora::services {
class FavouritesFollower;
}

namespace tunora::app {

class SongWindowModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The item's Value (see value_variant.h).
    Q_PROPERTY(QVariant item READ item WRITE setItem NOTIFY itemChanged)
    Q_PROPERTY(QString title READ title NOTIFY itemChanged)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY itemChanged)
    Q_PROPERTY(QString thumbnail READ thumbnail NOTIFY itemChanged)
    Q_PROPERTY(bool isVideo READ isVideo NOTIFY itemChanged)
    Q_PROPERTY(bool showDownload READ showDownload NOTIFY itemChanged)
    Q_PROPERTY(bool showArtists READ showArtists NOTIFY itemChanged)
    Q_PROPERTY(bool showAlbum READ showAlbum NOTIFY itemChanged)
    Q_PROPERTY(bool favourite READ favourite NOTIFY favouriteChanged)

  public:
    using Clock = std::function<std::int64_t()>;

    // The "FAVOURITES" box of the store unless setFavourites() gives one.
    explicit SongWindowModel(QObject* parent = nullptr);
    ~SongWindowModel() override;

    void setFavourites(std::shared_ptr<larder::Box> favourites, Clock clock);
    // The web address shared links start with (the build's by default).
    void setShareOrigin(QString origin) { shareOrigin_ = std::move(origin); }

    QVariant item() const;
    void setItem(const QVariant& item);
    const Map& itemMap() const { return item_; }

    QString title() const;
    QString subtitle() const;
    QString thumbnail() const;
    bool isVideo() const;
    // Offered unless the song's own "status" is "DOWNLOADING" or "DOWNLOADED",
    // or its download record is waiting, running or downloaded with its file
    // there (services' DownloadManager::offersDownload).
    bool showDownload() const;
    // An "artists" key, even with an empty list.
    bool showArtists() const;
    bool showAlbum() const;
    bool favourite() const;

    Q_INVOKABLE void playNext();
    Q_INVOKABLE void addToQueue();
    Q_INVOKABLE void toggleFavourite();
    Q_INVOKABLE void download();
    Q_INVOKABLE void startRadio();
    // The add-to-playlist window for the song.
    Q_INVOKABLE void addToPlaylist();
    // The artists window with the song's "artists" and its first
    // thumbnail's address.
    Q_INVOKABLE void openArtists();
    // Goes to the album's page (replacing the current location).
    Q_INVOKABLE void openAlbum();
    // Hands the song's link to the share interface (through itemActions()).
    Q_INVOKABLE QString share();
    QString shareLink() const;

  Q_SIGNALS:
    void itemChanged();
    void favouriteChanged();

  private:
    services::FavouritesFollower* favourites() const;
    void attach(std::shared_ptr<larder::Box> favourites);

    Map item_;
    std::unique_ptr<services::FavouritesFollower> favourites_;
    Clock clock_;
    QString shareOrigin_;
};

}  // namespace tunora::app
