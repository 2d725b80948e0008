#pragma once

// DownloadsCubit: the state holder of the downloads page. It follows the
// download manager's collections (told only of real changes) and shows them
// as keyed rows, the loose songs first, then by title.
//
// States: Loading (the initial state), Success (the collections, possibly
// none) and Error (the failure's text; the next change tries again).

#include "app/holders/page_cubit.h"
#include "app/views/download_rows.h"

#include <QtQml/qqmlregistration.h>

namespace tunora::app {

class DownloadsCubit : public tunora::app::PageCubit {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(tunora::app::DownloadCollectionModel* collections READ collections CONSTANT)

  public:
    // The manager comes from the service registry.
    explicit DownloadsCubit(QObject* parent = nullptr);

    DownloadCollectionModel* collections() const { return collections_; }

    // Publishes the manager's collections as they are now.
    Q_INVOKABLE void emitState();
    // A row's tap: the collection's page, by its id.
    Q_INVOKABLE void open(int row);
    // A row's long press or right click: the collection's sheet.
    Q_INVOKABLE void openSheet(int row);
    // The bar's menu button: the downloads sheet.
    Q_INVOKABLE void openDownloadsSheet();

  protected:
    void begin() override { emitState(); }
    void closing() override;

  private:
    DownloadCollectionModel* collections_;
    DownloadManagerHold hold_;
};

}  // namespace tunora::app
