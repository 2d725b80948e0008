/*
 * Lists the download manager's collections and opens the page or the sheet of one. The notifier's
 * changes and begin() both lead to emitState(), which fills collections_ and publishes; a missing
 * manager or an exception ends in the error state. Taps come back as row numbers, which open() and
 * openSheet() look up in the model as it stands at that moment.
 */
#include "app/pages/downloads/downloads_cubit.h"

#include "app/views/item_actions.h"
#include "app/windows/modals.h"
#include "services/core/service_support.h"
#include "services/downloads/download_manager.h"

using namespace Qt::Literals::StringLiterals;

namespace tunora::app {

DownloadsCubit::DownloadsCubit(QObject* parent)
    : PageCubit("downloads.page", parent),
      collections_(new DownloadCollectionModel(this)),
      hold_([](services::DownloadManager& manager) -> ChangeNotifier& { return manager.playlists(); },
            [this] { emitState(); }) {}

void DownloadsCubit::closing() { hold_.reset(); }

void DownloadsCubit::emitState() {
    if (isClosed()) {
        return;
    }
    if (hold_.manager() == nullptr) {
        publishError(DownloadManagerHold::unavailableText());
        return;
    }
    try {
        collections_->setCollections(hold_.manager()->playlists().value());
        publishSuccess();
    } catch (const std::exception& error) {
        logFailure("showing the downloads", describe(error));
        publishError(describe(error));
    }
}

void DownloadsCubit::open(int row) {
    const Map collection = collections_->collectionAt(row);
    if (collection.isEmpty()) {
        return;
    }
    // Only the id travels: the playlist page looks the collection up by it, and so shows the
    // manager's current songs.
    itemActions().push(u"/saved/downloads_page/download_playlist_page"_s,
                       Map{{u"playlistId"_s, collection.value(u"id"_s)}});
}

void DownloadsCubit::openSheet(int row) {
    const Map collection = collections_->collectionAt(row);
    if (!collection.isEmpty()) {
        Modals::instance().showDownloadDetailsBottomModal(services::copyOf(collection));
    }
}

void DownloadsCubit::openDownloadsSheet() { Modals::instance().showDownloadBottomModal(); }

}  // namespace tunora::app
