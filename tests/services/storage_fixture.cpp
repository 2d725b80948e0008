/*
 * Sets up the storage fixture from the bottom up, with boxes first, then client, settings and
 * library, and last the FileStorage that restores into them, and takes it down in reverse.
 */
#include "storage_fixture.h"

#include "support/event_loop.h"

namespace tunora::services::test {

using namespace Qt::Literals::StringLiterals;
using tunora::test::run;

void StorageTest::SetUp() {
    ServicesTest::SetUp();
    favourites_ = run(larder::Larder().openBox(u"FAVOURITES"_s));
    downloads_ = run(larder::Larder().openBox(u"DOWNLOADS"_s));
    run(FileStorage::initialise(downloadsFolder.path()));
    client = makeClient();
    settings = std::make_unique<SettingsManager>(refreshContextOf(*client));
    library = std::make_unique<LibraryService>(*client);
    storage = std::make_unique<FileStorage>(
        share, picker, BackupTargets{settings.get(), library.get(), client.get()},
        FileStorage::Options{.now = [this] { return now; }});
}

void StorageTest::TearDown() {
    // FileStorage holds plain pointers to the settings, library and client, so it goes before
    // them. The boxes are closed once no service is left.
    storage.reset();
    library.reset();
    settings.reset();
    client.reset();
    run(favourites_->close());
    run(downloads_->close());
    ServicesTest::TearDown();
}

void StorageTest::pickFile(const QString& name, const QByteArray& text) {
    const QString path = downloadsFolder.file(name);
    tunora::test::writeFile(path, text);
    picker.pick = path;
}

}  // namespace tunora::services::test
