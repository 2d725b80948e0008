#pragma once

// BrowseCubit: the state holder of the browse page, the page of one endpoint
// of the music service (an artist, an album, a playlist, a profile, or the
// list behind a shelf's "more" button).
//
// One holder owns everything the page shows: the header, the shelves, the
// continuation and both loads (the first page and a next page), so the
// page can never show the answer of one load beside the failure of another.
// States are SectionsCubit's: Loading, Success (header and shelves), Error
// with the failure's text, which the page shows with a Retry (load()). A
// request that fails (refused, unreadable, or in transport, when the
// offline guard lies over the page too) is the Error state.
//
// A long page outweighs a failure of what comes after it: a next page or a
// reload that fails while the page is shown keeps the header and the
// shelves shown, and the page loads no further pages.
//
// - The route's extra {"endpoint": map, "isMore": bool} is read once, when
//   the holder is complete; it then loads the endpoint (the client follows
//   the first continuation itself). An extra whose "endpoint" is not a map
//   opens nothing: no request, the Error state.
// - reload() (the offline guard's restore) loads the endpoint again while the
//   page keeps what it shows, so no Loading state flashes.
// - The header: the page's "endpoint" followed by every entry of the
//   answer's "header", the map the card's buttons hand on (a page saved to
//   the library keeps the endpoint that opens it again).
// - inLibrary follows the registry's library service (when one is
//   registered): recomputed whenever the library changes, by this card's
//   toggle or anywhere else (the playlist window).
// - playAll(): the message first, then the playlist's songs; a failure to
//   start them is shown as a message.
//
// The client is the registry's music-service client, looked up when the
// holder is complete.

#include "app/holders/sections_cubit.h"
#include "platform/value/value.h"

#include <QtQml/qqmlregistration.h>
#include <QString>
#include <QVariant>

#include <cstdint>

namespace tunora::devuduv {
class DEVuduv;
}

namespace tunora::services {
class LibraryService;
}

namespace tunora::app {

// The base by its full name: QML's tools read it from the type description.
class BrowseCubit : public tunora::app::SectionsCubit {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool isMore READ isMore NOTIFY extraChanged)
    // The header's "title", or "": the page's bar shows it.
    Q_PROPERTY(QString title READ title NOTIFY headerChanged)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY headerChanged)
    Q_PROPERTY(QString secondSubtitle READ secondSubtitle NOTIFY headerChanged)
    // The description's first line (the text before its first line break).
    Q_PROPERTY(QString description READ description NOTIFY headerChanged)
    // The header card shows only for a header with "thumbnails".
    Q_PROPERTY(bool hasHeaderCard READ hasHeaderCard NOTIFY headerChanged)
    // An artist's picture is a circle of its first thumbnail; any other
    // page's a square of its last.
    Q_PROPERTY(bool isArtist READ isArtist NOTIFY headerChanged)
    Q_PROPERTY(QString imageUrl READ imageUrl NOTIFY headerChanged)
    // The header names a playlist: the buttons show.
    Q_PROPERTY(bool hasPlaylist READ hasPlaylist NOTIFY headerChanged)
    // The library toggle shows: a playlist that is not "PRIVATE" nor "LM".
    Q_PROPERTY(bool showsLibraryToggle READ showsLibraryToggle NOTIFY headerChanged)
    Q_PROPERTY(bool inLibrary READ inLibrary NOTIFY inLibraryChanged)

  public:
    explicit BrowseCubit(QObject* parent = nullptr);
    // A holder of `extra` over `client` (the registry's when null); it
    // starts its load at once.
    BrowseCubit(devuduv::DEVuduv* client, Value extra, QObject* parent = nullptr);
    ~BrowseCubit() override;

    bool isMore() const { return isMore_; }
    const Value& endpoint() const { return endpoint_; }

    // "endpoint" followed by the header's entries; empty before the first
    // page and for a page without a header.
    const Map& header() const { return header_; }
    QString title() const;
    QString subtitle() const;
    QString secondSubtitle() const;
    QString description() const;
    bool hasHeaderCard() const;
    bool isArtist() const;
    QString imageUrl() const;
    bool hasPlaylist() const;
    bool showsLibraryToggle() const;
    bool inLibrary() const { return inLibrary_; }

    // The card's buttons; each ends once its message is shown.
    Task<> toggleLibrary();
    Task<> startPlayAll();

    // The page's actions, started without waiting.
    Q_INVOKABLE void libraryTapped();
    Q_INVOKABLE void playAll();
    Q_INVOKABLE void openPlaylistWindow();

  Q_SIGNALS:
    void headerChanged();
    void inLibraryChanged();

  protected:
    // The extra is read until the holder begins.
    bool readExtra(const QVariant& extra) override;
    void begin() override;
    Task<Map> firstPage() override;
    Task<Map> nextPage(QString continuation) override;
    void firstPageArrived(const Map& result) override;
    bool keepsShownOnFailure() const override { return true; }
    QString pageName() const override;
    void closing() override;

  private:
    void followLibrary();
    void updateInLibrary();
    devuduv::DEVuduv* client() const;

    devuduv::DEVuduv* client_ = nullptr;
    Value endpoint_;
    bool isMore_ = false;
    Map header_;
    bool inLibrary_ = false;
    services::LibraryService* library_ = nullptr;
    std::uint64_t libraryToken_ = 0;
};

}  // namespace tunora::app
