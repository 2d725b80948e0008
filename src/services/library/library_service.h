#pragma once

// LibraryService: the user's library in the "LIBRARY" box. A change notifier
// over the box: after every put or delete of the box, by anyone, playlists()
// is rebuilt from the box and the listeners are told. The operations
// themselves never notify. The changes of one pass of the event loop (a
// restore or a clear of n keys sends n change events) make one rebuild, when
// playlists() is next read, and one notification, on the next pass.
//
// A LibraryRecord has one of three forms:
//   saved remote item   key: the item's "playlistId"
//                       a copy of the item or header map + "isPredefined"
//                       true + "createdAt"
//   imported by link    key: the link's "list" query value, unchanged
//                       a copy of the playlist page's header (with its
//                       "endpoint") + "isPredefined" true + "createdAt"
//   own playlist        key: "CSTMPL" + epoch ms at creation
//                       {"title", "isPredefined": false, "songs": [ItemMap],
//                        "createdAt"}
// "createdAt" is epoch ms at the moment of writing.
//
// The mutating operations answer the message the caller shows ("Added to
// Library", ...). Presence is read from the box, which playlists() mirrors.
// Songs of an own playlist are found by identity: a song map taken from the
// record is found, an equal map built elsewhere is not. Records are written
// as new maps (the record the box holds is never changed in place), so a
// failed write leaves the box's memory as it was.
//
// Error contract: construction needs the open "LIBRARY" box (LarderError).
// The store's write failures reach the caller of every operation but
// importPlaylist(), which answers "Error importing playlist".
// addToOrRemoveFromLibrary() throws ProgramError for an item without a text
// "playlistId", createPlaylistKey() for a blank name; reading a record that
// is not a map throws ProgramError.

#include "devuduv/mixins/parsers.h"
#include "larder/box/box_listenable.h"
#include "platform/async/notifier.h"
#include "platform/async/once_per_pass.h"
#include "platform/async/task.h"
#include "platform/value/value.h"
#include "services/core/service_support.h"

#include <QString>

#include <memory>
#include <optional>

namespace tunora::larder {
class Box;
}

namespace tunora::devuduv {
class DEVuduv;
}

namespace tunora::services {

struct LibraryOptions {
    Clock clock = systemMillis;
    // The hosts an import link may name.
    LinkDomains domains = LinkDomains::fromBuild();
};

class LibraryService : public ChangeNotifier {
  public:
    using Options = LibraryOptions;

    // `client` fetches the header of an imported playlist; it must outlive
    // the service.
    explicit LibraryService(devuduv::DEVuduv& client, Options options = {});
    ~LibraryService() override;

    // Every record of the box, in the box's key order; the records are the
    // box's own maps.
    const Map& playlists() const;
    // The entries of playlists() whose "isPredefined" is false, in order.
    Map userPlaylists() const;
    // The record under the key (a map), or null.
    Value getPlaylist(const QString& key) const;

    // Saves the item (a "playlistId" it does not hold yet), else removes it.
    Task<QString> addToOrRemoveFromLibrary(Map item);
    // A new own playlist named `name` (stored as typed), holding `song`
    // when it is a map.
    Task<QString> createPlaylist(QString name, Value song = {});
    // A new empty own playlist; gives its key.
    Task<QString> createPlaylistKey(QString name);
    Task<QString> addToPlaylist(devuduv::ItemMap song, QString key);
    Task<QString> removeFromPlaylist(devuduv::ItemMap song, QString key);
    // Any form of record can be renamed.
    Task<QString> renamePlaylist(QString key, std::optional<QString> name);
    // Stores every entry in order (a restore), as one batch: one append and
    // one pass of the box's followers however many records there are, so
    // that a page following the library rebuilds once, not once a record.
    // The entries land whole or, on a failed append, not at all.
    Task<> setPlaylists(Map records);
    // Saves the playlist of a link of the video service ("list" query value).
    Task<QString> importPlaylist(QString link);

  private:
    void reload() const;
    // "CSTMPL" + now, or the next millisecond the box has no key for yet.
    QString freeOwnPlaylistKey() const;
    Task<QString> storeOwnPlaylist(QString name, List songs);
    // Stores a copy of the record with these songs under the key.
    Task<> storeSongs(const QString& key, const Map& record, List songs);
    // The record under the key, or nothing.
    std::optional<Map> record(const QString& key) const;
    // A copy of the remote item or header map, marked as saved now.
    Map savedCopy(const Map& item) const;

    devuduv::DEVuduv& client_;
    Options options_;
    std::shared_ptr<larder::Box> box_;
    std::shared_ptr<larder::BoxListenable> listenable_;
    larder::BoxListenable::Token listenerToken_ = 0;
    // Set by a change of the box; playlists_ is rebuilt before it is read.
    mutable bool stale_ = false;
    mutable Map playlists_;
    OncePerPass notify_;
};

}  // namespace tunora::services
