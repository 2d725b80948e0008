#include "app/pages/downloading/downloading_cubit.h"

#include "app/registry/service_locator.h"
#include "services/downloads/download_manager.h"

using namespace Qt::Literals::StringLiterals;

namespace tunora::app {

DownloadingCubit::DownloadingCubit(QObject* parent)
    : PageCubit("downloading.page", parent), running_(new DownloadRowModel(this)), queued_(new DownloadRowModel(this)) {
    if (!sl().has<services::DownloadManager>()) {
        return;
    }
    manager_ = &sl().get<services::DownloadManager>();
    running_->setProgressSource(
        [manager = manager_](const QString& videoId) { return manager->getProgressNotifier(videoId); });
    listener_.listen(manager_->downloads(), [this] {
        if (!isClosed()) {
            emitState();
        }
    });
}

void DownloadingCubit::closing() { listener_.reset(); }

void DownloadingCubit::emitState() {
    if (isClosed()) {
        return;
    }
    if (manager_ == nullptr) {
        publishError(u"Downloads are not available"_s);
        return;
    }
    try {
        List running;
        for (const Value& record : manager_->downloads().value()) {
            if (record.isMap() && record[u"status"_s] == Value(u"DOWNLOADING"_s)) {
                running.append(record);
            }
        }
        running_->setRows(std::move(running));
        queued_->setRows(manager_->getDownloadQueue());
        publishSuccess();
    } catch (const std::exception& error) {
        logFailure("showing the downloads", describe(error));
        publishError(describe(error));
    }
}

}  // namespace tunora::app
