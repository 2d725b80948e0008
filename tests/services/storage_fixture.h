#pragma once

// The fixture of the file storage and download tests: the services kit's
// store with the FAVOURITES and DOWNLOADS boxes as well, the storage folders
// under a temporary Downloads folder, and a FileStorage over fake share and
// picker that restores into real settings and library services.

#include "platform/share/fake_share.h"
#include "services/library/library_service.h"
#include "services/settings/client_link.h"
#include "services/settings/settings_manager.h"
#include "services/storage/file_storage.h"
#include "services_test_kit.h"

#include <memory>

namespace tunora::services::test {

class StorageTest : public ServicesTest {
  protected:
    void SetUp() override;
    void TearDown() override;

    larder::Box& settingsBox() { return box(QStringLiteral("SETTINGS")); }
    larder::Box& favouritesBox() { return *favourites_; }
    larder::Box& downloadsBox() { return *downloads_; }
    const StoragePaths& paths() const { return storage->storagePaths(); }

    // Writes `text` as a file in the temporary folder and has the picker give it.
    void pickFile(const QString& name, const QByteArray& text);

    tunora::test::TempDir downloadsFolder;
    FakeShareInterface share;
    FakeFilePicker picker;
    QDateTime now{QDate(2025, 3, 14), QTime(15, 30, 45)};
    std::unique_ptr<devuduv::DEVuduv> client;
    std::unique_ptr<SettingsManager> settings;
    std::unique_ptr<LibraryService> library;
    std::unique_ptr<FileStorage> storage;

    std::shared_ptr<larder::Box> favourites_;
    std::shared_ptr<larder::Box> downloads_;
};

}  // namespace tunora::services::test
