#pragma once

// LibraryCubit: the state holder of the library page, the Saved section's
// root. It counts the favourites, the downloaded songs (the records the
// downloads page lists, DownloadManager::isListed) and the play-history
// entries (SongRecords of each), takes the library's records from the
// library service, and shows them as one list of cards: the three fixed
// cards, then one card per record of "LIBRARY" in key order.
//
// States (PageCubit's): Loading until the first publish, Success with the
// cards, Error with the failure's text (the next change of a box tries
// again).
//
// The holder follows the library service's notifier and the favourites',
// the downloads' and the play history's SongRecords, and republishes once
// per pass of the event loop however many change events a pass brings (a
// restore writes many keys). The cards are keyed rows (a fixed card by its
// name, a record by its library key), and a row whose count and record are
// the ones shown already is kept as it is: the grid keeps its place, and a
// card that did not change is not touched. close() removes every listener
// it added; nothing reaches a closed holder.
//
// The library service comes from sl() when the holder is complete (QML) or
// when open() is called, and must outlive the holder, which removes its
// listener when it closes or goes (the program's window goes before its
// services); a registry without one, or a store without the boxes,
// publishes Error rather than throwing into QML.

#include "app/holders/page_cubit.h"
#include "app/views/keyed_list_model.h"
#include "platform/async/once_per_pass.h"
#include "platform/value/value.h"

#include <QtQml/qqmlregistration.h>
#include <QHash>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <memory>
#include <vector>

namespace tunora::services {
class LibraryService;
class SongRecords;
}  // namespace tunora::services

namespace tunora::app {

// The cards of the library grid. A row is {"key", "count"} for a fixed card
// ("favourites", "downloads", "history") or {"key", "record"} for a record
// of the library under that key.
class LibraryCardModel : public KeyedListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The cards are made by their library holder")

  public:
    enum Role {
        CardKeyRole = Qt::UserRole + 1,
        // "favourites", "downloads", "history", or "library" for a record.
        KindRole,
        TitleRole,
        // A saved page's own subtitle ("" for the rest).
        OwnSubtitleRole,
        // The number of songs the subtitle counts, or -1 when it counts none
        // (a saved page, or an own playlist without "songs").
        CountRole,
        // "icon" (a fixed card), "cover" (a saved page's picture), "mosaic"
        // (an own playlist's songs) or "placeholder" (the music-note-list
        // icon: no picture to show).
        ImageRole,
        CoverRole,
        // The first four songs of an own playlist for its mosaic, a list
        // Value of {"videoId", "thumbnails": [{"url"}]}.
        MosaicRole,
    };

    explicit LibraryCardModel(QObject* parent = nullptr);

    const List& rows() const { return rows_; }
    void setRows(List rows);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

  private:
    List rows_;
};

class LibraryCubit : public tunora::app::PageCubit {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(tunora::app::LibraryCardModel* cards READ cards CONSTANT)
    Q_PROPERTY(int favouritesCount READ favouritesCount NOTIFY stateChanged)
    Q_PROPERTY(int downloadsCount READ downloadsCount NOTIFY stateChanged)
    Q_PROPERTY(int historyCount READ historyCount NOTIFY stateChanged)

  public:
    static constexpr const char* kFixedCards[] = {"favourites", "downloads", "history"};

    explicit LibraryCubit(QObject* parent = nullptr);
    ~LibraryCubit() override;

    LibraryCardModel* cards() const { return cards_; }
    int favouritesCount() const { return favourites_; }
    int downloadsCount() const { return downloads_; }
    int historyCount() const { return history_; }
    // Publishes done so far (the tests count them).
    std::uint64_t publishes() const { return publishes_; }

    // Takes the library service from sl() and the four boxes from the store,
    // listens to the boxes and publishes the current state. Once; a failure
    // publishes Error.
    void open();
    // Publishes the counts and cards as they are now.
    Q_INVOKABLE void emitCurrentState();

    // A tap on card `index`: a fixed card's page, a saved page's browse page
    // (only when its "endpoint" is a map), an own playlist's details page.
    Q_INVOKABLE void tap(int index);
    // A long press or right click on card `index`: the playlist window of a
    // library card; nothing for a fixed card.
    Q_INVOKABLE void secondaryTap(int index);

  protected:
    void begin() override { open(); }

  private:
    void closing() override;
    // The card of `record` under `key`, or the row shown already when it
    // holds that very record.
    Value cardOf(const QString& key, const Value& record) const;
    Value fixedCardOf(const QString& key, int count) const;
    Value rowAt(int index) const;

    LibraryCardModel* cards_;
    services::LibraryService* library_ = nullptr;
    std::uint64_t libraryToken_ = 0;
    std::unique_ptr<services::SongRecords> favouriteRecords_;
    std::unique_ptr<services::SongRecords> downloadRecords_;
    std::unique_ptr<services::SongRecords> historyRecords_;
    bool opened_ = false;
    OncePerPass republish_;
    int favourites_ = 0;
    int downloads_ = 0;
    int history_ = 0;
    std::uint64_t publishes_ = 0;
};

}  // namespace tunora::app
