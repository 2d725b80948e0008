#pragma once

// PlaylistWindowModel: the state and actions of the playlist window for an
// album, playlist, artist or custom playlist map (playlist_window_rules.h
// decides the rows). It never changes the item; every action that hands the
// item on passes a copy, and runs after the window closed itself.
//
// The library row reads the library once per item (the window closes on
// every action that could change it). Its messages and the confirm sheet
// belong to the program window: they show however late the library answers.

#include "platform/async/task.h"
#include "platform/value/value.h"

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QVariant>

namespace tunora::app {

class PlaylistWindowModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The item's Value (see value_variant.h).
    Q_PROPERTY(QVariant item READ item WRITE setItem NOTIFY itemChanged)
    Q_PROPERTY(QString title READ title NOTIFY itemChanged)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY itemChanged)
    // The first thumbnail's address; "" without thumbnails.
    Q_PROPERTY(QString thumbnail READ thumbnail NOTIFY itemChanged)
    Q_PROPERTY(bool showRename READ showRename NOTIFY itemChanged)
    Q_PROPERTY(bool showRadio READ showRadio NOTIFY itemChanged)
    Q_PROPERTY(bool showArtists READ showArtists NOTIFY itemChanged)
    Q_PROPERTY(bool showAlbum READ showAlbum NOTIFY itemChanged)
    Q_PROPERTY(bool showShare READ showShare NOTIFY itemChanged)
    Q_PROPERTY(bool inLibrary READ inLibrary NOTIFY itemChanged)

  public:
    explicit PlaylistWindowModel(QObject* parent = nullptr);

    // The web address shared links start with (the build's by default).
    void setShareOrigin(QString origin) { shareOrigin_ = std::move(origin); }

    QVariant item() const;
    void setItem(const QVariant& item);

    QString title() const;
    QString subtitle() const;
    QString thumbnail() const;
    bool showRename() const;
    bool showRadio() const;
    bool showArtists() const;
    bool showAlbum() const;
    bool showShare() const;
    bool inLibrary() const { return inLibrary_; }

    // Its songs go after the current entry; then the player plays.
    Q_INVOKABLE void playNext();
    Q_INVOKABLE void addToQueue();
    Q_INVOKABLE void download();
    Q_INVOKABLE void rename();
    // Saves the item; removes it after the confirm sheet answered yes.
    Q_INVOKABLE void toggleLibrary();
    Task<> toggleLibraryTask();
    Q_INVOKABLE void startRadio();
    Q_INVOKABLE void openArtists();
    // Pushes the album's page; the window stays open above it.
    Q_INVOKABLE void openAlbum();
    // The link handed to the share interface (through itemActions()); ""
    // and nothing shared when the item has none.
    Q_INVOKABLE QString share();

  Q_SIGNALS:
    void itemChanged();

  private:
    Map item_;
    bool inLibrary_ = false;
    QString shareOrigin_;
};

}  // namespace tunora::app
