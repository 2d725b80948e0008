/*
 * Runs the backup and the restore of a page and turns their outcomes into a result, a text and a
 * message. backup() and restore() only start the coroutines; these take a ticket before they wait,
 * test it afterwards, and report through publishResult(). The constructor looks up file storage
 * first, and both tasks end at once if that lookup failed. A change of the app folder goes through
 * the same publishResult().
 */
#include "app/pages/backup_storage/backup_storage_cubit.h"

#include "app/registry/service_locator.h"
#include "app/shell/bottom_message.h"
#include "generated/l10n/s.h"
#include "platform/share/share.h"
#include "services/settings/settings_manager.h"
#include "services/storage/backup_document.h"
#include "services/storage/file_storage.h"

#include <array>
#include <functional>
#include <optional>
#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace tunora::app {

namespace {

// A label is both the text of a row and, in lower case, the name partsNamed() accepts, so
// rewording one changes what backup() has to be given.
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

// The outer loop fixes the order of the parts and the names only select from it: "downloads",
// "playlists" gives Playlists, then Downloads. A name given twice still yields one part. The names
// must come in lower case, as only the labels are converted.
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

// The message of a restore's report; nothing for a cancelled dialog.
std::optional<QString> restoreMessage(const services::RestoreReport& report) {
    using Outcome = services::RestoreReport::Outcome;
    using Refusal = services::BackupRefusal;
    const l10n::S s;
    switch (report.outcome) {
        case Outcome::NotPicked: return std::nullopt;
        case Outcome::NotWanted: return s.Restore_Stopped_Page_Closed();
        case Outcome::Restored:
            // Settings left out do not make the restore a failure; they only change its message.
            return report.leftOut.empty() ? s.Restore_Success() : s.Restore_Success_Settings_Left_Out();
        case Outcome::Refused: break;
    }
    // Reached for a refused file only. A refusal without a reason falls through to the general
    // message at the end.
    switch (report.refusal) {
        case Refusal::NotABackup: return s.Restore_Failed_Not_A_Backup();
        case Refusal::CutShort: return s.Restore_Failed_Cut_Short();
        case Refusal::Damaged: return s.Restore_Failed_Damaged();
        case Refusal::APipe: return s.Restore_Failed_A_Pipe();
        case Refusal::ADevice: return s.Restore_Failed_A_Device();
        case Refusal::NotAFile: return s.Restore_Failed_Not_A_File();
        case Refusal::TooLarge: return s.Restore_Failed_Too_Large();
        case Refusal::Unreadable: return s.Restore_Failed_Unreadable();
        case Refusal::None: break;
    }
    return s.Restore_Failed();
}

}  // namespace

BackupStorageCubit::BackupStorageCubit(QObject* parent) : PageCubit("BackupStorageCubit", parent) {
    try {
        // Set before the follower is made, because the follower's callback calls readAppFolder(),
        // which uses storage_.
        storage_ = &sl().get<services::FileStorage>();
        appFolderFollower_ = services::SettingsManager::followAppFolder([this] {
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

// The follower's callback captures this holder, so following has to end before the holder goes.
// Both closing() and the destructor come here; a second reset() finds an empty pointer and does
// nothing.
void BackupStorageCubit::stopListening() { appFolderFollower_.reset(); }

QStringList BackupStorageCubit::partLabels() {
    QStringList labels;
    for (const PartRow& row : partRows()) {
        labels.append(row.label);
    }
    return labels;
}

QString BackupStorageCubit::readAppFolder() const {
    // The argument of value_or() is evaluated even when a folder is stored, so storage_ must not
    // be null in either case.
    return services::SettingsManager::appFolder().value_or(storage_->storagePaths().basePath);
}

void BackupStorageCubit::publishResult(Result result, QString text, QString message) {
    if (isClosed()) {
        return;
    }
    // The three fields are replaced together. A call with Result::None alone empties the text and
    // message of the last action, which is also what a change of the app folder does.
    result_ = result;
    resultText_ = std::move(text);
    message_ = std::move(message);
    publishSuccess();
}

Task<> BackupStorageCubit::backupTask(QString action, QStringList parts) {
    if (storage_ == nullptr) {
        co_return;
    }
    const Ticket ticket = currentRequest();
    const std::vector<services::BackupPart> chosen = partsNamed(parts);
    // With no known part ticked nothing is built or published, so the previous result stays as it
    // is.
    if (chosen.empty()) {
        co_return;
    }
    const bool save = action == u"Save"_s;
    QString text;
    bool failed = false;
    bool dismissed = false;
    try {
        Map document = services::BackupDocument::build(chosen);
        if (save) {
            text = co_await storage_->saveBackUp(std::move(document));
        } else {
            // The message names where the file went, not the share's word
            // for it.
            const SharedFile shared = co_await storage_->shareBackUpFile(std::move(document));
            // A dismissed share and a broken one both leave the text empty; this flag is what
            // tells them apart further down, where an empty text otherwise counts as a failure.
            dismissed = shared.result == kShareDismissed;
            text = shared.result == kShareSuccess ? shared.place : QString();
        }
    } catch (const std::exception& error) {
        logFailure("backing up", describe(error));
        failed = true;
    }
    if (!ticket.open()) {
        co_return;
    }
    if (!failed && dismissed) {
        // The user closed the share without taking the backup.
        co_return;
    }
    const l10n::S s;
    if (failed || text.isEmpty()) {
        publishResult(Result::BackupFailure, {}, s.Backup_Failed());
    } else {
        // The place goes out twice: alone as the result's text, and after a space at the end of
        // the message.
        publishResult(Result::BackupSuccess, text, s.Backup_Success() + u" "_s + text);
    }
}

Task<> BackupStorageCubit::restoreTask() {
    if (storage_ == nullptr || restoring_) {
        co_return;
    }
    const Ticket ticket = currentRequest();
    // Set before the first wait, so a second call made while the file dialog is open finds it and
    // ends.
    restoring_ = true;
    Q_EMIT restoringChanged();
    std::optional<services::RestoreReport> report;
    std::optional<QString> failure;
    // A copy: the holder may be gone by the time the restore ends.
    const Logger logger = log();
    try {
        // A page that has gone by the time the file is checked wants
        // nothing written.
        std::function<bool()> stillWanted = [ticket] { return ticket.open(); };
        // The callback holds a copy of the ticket and nothing of the holder, so file storage can
        // still ask it after the page has gone.
        Task<services::RestoreReport> loading = storage_->restoreBackup(std::move(stillWanted));
        report = co_await std::move(loading);
    } catch (const std::exception& error) {
        failure = describe(error);
    }
    // Without a failure the report is set, since the try block ended normally; that is why the
    // next branch may read it untested.
    if (failure) {
        logger.warning(u"Failure of restoring a backup: "_s + forLog(*failure, 400));
    } else if (report->outcome == services::RestoreReport::Outcome::Refused && report->error) {
        // A stored exception shows its text only when thrown again. The handlers here keep it
        // inside, so the outcome below is still reported.
        try {
            std::rethrow_exception(report->error);
        } catch (const std::exception& error) {
            // The failure's text can quote the file's name and bytes.
            logger.info(u"A backup refused: "_s + forLog(describe(error), 400));
        } catch (...) {
            logger.info(u"A backup refused"_s);
        }
    }
    // Worked out before the ticket is tested, as the open and the closed page both use it. No
    // report means the restore threw, which gets the general message; a cancelled dialog is the
    // one case that leaves this empty.
    const std::optional<QString> message =
        report ? restoreMessage(*report) : std::optional<QString>(l10n::S().Restore_Failed());
    if (!ticket.open()) {
        // The page has gone: its outcome is still the user's to hear.
        if (message) {
            BottomMessage::instance().showText(*message);
        }
        co_return;
    }
    // Cleared before the return for a cancelled dialog, or the page would ignore every later
    // restore.
    restoring_ = false;
    Q_EMIT restoringChanged();
    if (!message) {
        co_return;
    }
    // Every outcome with a message other than Restored becomes RestoreFailure, a thrown failure
    // included; only the message tells them apart.
    const bool restored = report && report->outcome == services::RestoreReport::Outcome::Restored;
    publishResult(restored ? Result::RestoreSuccess : Result::RestoreFailure, {}, *message);
}

// The coroutine takes its parameters by value, so it keeps its own copies after these references
// have ended.
void BackupStorageCubit::backup(const QString& action, const QStringList& parts) {
    start(backupTask(action, parts), "backing up");
}

void BackupStorageCubit::restore() { start(restoreTask(), "restoring a backup"); }

}  // namespace tunora::app
