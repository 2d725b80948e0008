#pragma once

// DownloadingCubit: the state holder of the downloading page. It follows
// the download manager's record list: the running downloads are the records
// whose "status" is "DOWNLOADING" (in the list's order), the waiting songs a
// copy of the manager's queue (oldest first). The queue itself is not
// watched: every change of a song's place shows in its record.
//
// Each running row follows its transfer's progress notifier, pushed to the
// row at most once per frame, so a moving bar never rebuilds the list.
//
// States: Loading (the initial state), Success and Error (the failure's
// text; the next change of the records tries again).

#include "app/holders/page_cubit.h"
#include "app/views/download_rows.h"

#include <QtQml/qqmlregistration.h>

namespace tunora::app {

class DownloadingCubit : public tunora::app::PageCubit {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(tunora::app::DownloadRowModel* running READ running CONSTANT)
    Q_PROPERTY(tunora::app::DownloadRowModel* queued READ queued CONSTANT)

  public:
    // The manager comes from the service registry.
    explicit DownloadingCubit(QObject* parent = nullptr);

    DownloadRowModel* running() const { return running_; }
    DownloadRowModel* queued() const { return queued_; }

    // Publishes the running and waiting songs as they are now.
    Q_INVOKABLE void emitState();

  protected:
    void begin() override { emitState(); }
    void closing() override;

  private:
    DownloadRowModel* running_;
    DownloadRowModel* queued_;
    DownloadManagerHold hold_;
};

}  // namespace tunora::app
