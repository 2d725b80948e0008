/*
 * Splits the download manager's state into two row models, one for running transfers and one for
 * the queue. A change of the records calls emitState(), which refills both models and publishes
 * one state for them. Progress takes another path: the source set in the constructor gives
 * running_ a notifier per video id, without passing through emitState().
 */
#include "app/pages/downloading/downloading_cubit.h"

#include "services/downloads/download_manager.h"

using namespace Qt::Literals::StringLiterals;

namespace tunora::app {

DownloadingCubit::DownloadingCubit(QObject* parent)
    : PageCubit("downloading.page", parent),
      running_(new DownloadRowModel(this)),
      queued_(new DownloadRowModel(this)),
      hold_([](services::DownloadManager& manager) -> ChangeNotifier& { return manager.downloads(); },
            [this] { emitState(); }) {
    if (services::DownloadManager* manager = hold_.manager()) {
        running_->setProgressSource(
            [manager](const QString& videoId) { return manager->getProgressNotifier(videoId); });
    }
}

void DownloadingCubit::closing() { hold_.reset(); }

void DownloadingCubit::emitState() {
    if (isClosed()) {
        return;
    }
    services::DownloadManager* manager = hold_.manager();
    if (manager == nullptr) {
        publishError(DownloadManagerHold::unavailableText());
        return;
    }
    try {
        // Filled completely before either model is touched, so an exception while reading the
        // records leaves the earlier rows in place.
        List running;
        for (const Value& record : manager->downloads().value()) {
            if (record.isMap() && record[u"status"_s] == Value(u"DOWNLOADING"_s)) {
                running.append(record);
            }
        }
        running_->setRows(std::move(running));
        queued_->setRows(manager->getDownloadQueue());
        publishSuccess();
    } catch (const std::exception& error) {
        logFailure("showing the downloads", describe(error));
        publishError(describe(error));
    }
}

}  // namespace tunora::app
