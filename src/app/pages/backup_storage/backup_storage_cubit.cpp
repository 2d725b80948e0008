#include "app/pages/backup_storage/backup_storage_cubit.h"

#include "app/registry/service_locator.h"
#include "larder/larder.h"
#include "platform/share/share.h"
#include "services/storage/backup_document.h"
#include "services/storage/file_storage.h"

#include <array>
#include <functional>
#include <optional>
#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace tunora::app {

namespace {

const QString kAppFolder = u"APP_FOLDER"_s;

struct PartRow {
    QString label;
    services::BackupPart part;
};

// The selector's rows in their order on screen. The document takes its
// parts in BackupPart's order, whatever order they were ticked in.
const std::array<PartRow, 5>& partRows() {
    static const std::array<PartRow, 5> rows{{
        {u"Favourites"_s, services::BackupPart::Favourites},
        {u"Playlists"_s, services::BackupPart::Playlists},
        {u"Settings"_s, services::BackupPart::Settings},
        {u"Song History"_s, services::BackupPart::SongHistory},
        {u"Downloads"_s, services::BackupPart::Downloads},
    }};
    return rows;
}

std::vector<services::BackupPart> partsNamed(const QStringList& names) {
    std::vector<services::BackupPart> parts;
    for (const services::BackupPart part :
         {services::BackupPart::Playlists, services::BackupPart::Settings, services::BackupPart::Favourites,
          services::BackupPart::SongHistory, services::BackupPart::Downloads}) {
        for (const PartRow& row : partRows()) {
            if (row.part == part && names.contains(row.label.toLower())) {
                parts.push_back(part);
            }
        }
    }
    return parts;
}

}  // namespace

BackupStorageCubit::BackupStorageCubit(QObject* parent) : PageCubit("BackupStorageCubit", parent) {
    try {
        settings_ = larder::Larder().box(u"SETTINGS"_s);
        storage_ = &sl().get<services::FileStorage>();
        appFolderListenable_ = settings_->listenable(std::vector<larder::Key>{larder::Key(kAppFolder)});
        listener_ = appFolderListenable_->addListener([this] {
            appFolder_ = readAppFolder();
            publishResult(Result::None);
        });
    } catch (const std::exception& error) {
        logFailure("opening the backup page", describe(error));
        publishError(describe(error));
        return;
    }
    appFolder_ = readAppFolder();
    publishResult(Result::None);
}

BackupStorageCubit::~BackupStorageCubit() { stopListening(); }

void BackupStorageCubit::closing() { stopListening(); }

void BackupStorageCubit::stopListening() {
    if (appFolderListenable_) {
        appFolderListenable_->removeListener(listener_);
        appFolderListenable_.reset();
    }
}

QStringList BackupStorageCubit::partLabels() {
    QStringList labels;
    for (const PartRow& row : partRows()) {
        labels.append(row.label);
    }
    return labels;
}

QString BackupStorageCubit::readAppFolder() const {
    const Value stored = settings_->get(kAppFolder);
    return stored.isText() ? stored.toText() : storage_->storagePaths().basePath;
}

void BackupStorageCubit::publishResult(Result result, QString text) {
    if (isClosed()) {
        return;
    }
    result_ = result;
    resultText_ = std::move(text);
    publishSuccess();
}

Task<> BackupStorageCubit::backupTask(QString action, QStringList parts) {
    if (storage_ == nullptr) {
        co_return;
    }
    const Ticket ticket = currentRequest();
    const std::vector<services::BackupPart> chosen = partsNamed(parts);
    if (chosen.empty()) {
        co_return;
    }
    const bool save = action == u"Save"_s;
    QString text;
    bool failed = false;
    try {
        Map document = services::BackupDocument::build(chosen);
        if (save) {
            text = co_await storage_->saveBackUp(std::move(document));
        } else {
            text = co_await storage_->shareBackUp(std::move(document));
        }
    } catch (const std::exception& error) {
        logFailure("backing up", describe(error));
        failed = true;
    }
    if (!ticket.open()) {
        co_return;
    }
    if (!save && !failed && text == kShareDismissed) {
        // The user closed the share without taking the backup.
        co_return;
    }
    if (failed || text.isEmpty()) {
        publishResult(Result::BackupFailure);
    } else {
        publishResult(Result::BackupSuccess, text);
    }
}

Task<> BackupStorageCubit::restoreTask() {
    if (storage_ == nullptr || restoring_) {
        co_return;
    }
    const Ticket ticket = currentRequest();
    restoring_ = true;
    Q_EMIT restoringChanged();
    bool restored = false;
    std::optional<QString> failure;
    try {
        // A page that has gone by the time the file is checked wants
        // nothing written.
        std::function<bool()> stillWanted = [ticket] { return ticket.open(); };
        Task<bool> loading = storage_->loadBackup(std::move(stillWanted));
        restored = co_await std::move(loading);
    } catch (const std::exception& error) {
        failure = describe(error);
    }
    if (!ticket.open()) {
        co_return;
    }
    if (failure) {
        logFailure("restoring a backup", *failure);
    }
    restoring_ = false;
    Q_EMIT restoringChanged();
    publishResult(restored ? Result::RestoreSuccess : Result::RestoreFailure);
}

void BackupStorageCubit::backup(const QString& action, const QStringList& parts) {
    start(backupTask(action, parts), "backing up");
}

void BackupStorageCubit::restore() { start(restoreTask(), "restoring a backup"); }

}  // namespace tunora::app
