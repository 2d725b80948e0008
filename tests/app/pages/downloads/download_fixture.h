/*
 * Builds the whole chain a download holder needs and takes it down again around each test. SetUp
 * opens the boxes first, then makes the client, settings, storage and manager, each built from the
 * ones before it, and registers the manager in sl(), where the holders look it up. A test shapes
 * records with record(), writes them with put(), and reads the result from a holder, the manager
 * or the box. Confirm sheets are answered by answerConfirms(), which logs their messages in
 * `asked`.
 */
#pragma once

// The download pages' holder tests: a real download manager over a store
// and a Music folder in a temporary folder, registered in sl(), and fake
// item actions. Records are written straight into the "DOWNLOADS" box; no
// transfer runs (the manager's video host is a closed loopback port).

#include "app/registry/service_locator.h"
#include "app/windows/modals.h"
#include "devuduv/devuduv.h"
#include "fake_actions.h"
#include "larder/larder.h"
#include "platform/json/json.h"
#include "platform/share/fake_share.h"
#include "services/downloads/download_manager.h"
#include "services/settings/client_link.h"
#include "services/settings/settings_manager.h"
#include "services/storage/file_storage.h"
#include "support/event_loop.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace tunora::app::test {

using namespace Qt::Literals::StringLiterals;

class DownloadHolderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        larder::Larder().init(store_.path());
        for (const QString& name : {u"SETTINGS"_s, u"DOWNLOADS"_s}) {
            // The order matters: "SETTINGS" lands at index 0 and "DOWNLOADS" at index 1, and
            // downloads() reads index 1.
            boxes_.push_back(tunora::test::run(larder::Larder().openBox(name)));
        }
        tunora::test::run(services::FileStorage::initialise(downloadsFolder.path()));
        devuduv::ServiceConfig config;
        config.origin = u"http://127.0.0.1:9"_s;
        config.apiKey = u"test-key"_s;
        client = std::make_unique<devuduv::DEVuduv>(devuduv::YTConfig(u"VISITOR"_s, u"en"_s, u"IN"_s),
                                                    devuduv::YTClient::IdUpdate{},
                                                    devuduv::ClientSettings::fromLarder(), std::move(config));
        settings = std::make_unique<services::SettingsManager>(services::refreshContextOf(*client));
        storage = std::make_unique<services::FileStorage>(share_, picker_, services::BackupTargets{});
        services::DownloadManager::Options options;
        options.unspool.videoOrigin = QUrl(u"http://127.0.0.1:9"_s);
        // A transfer fails at once: nothing answers there, and no retry waits.
        options.unspool.pause = [](std::chrono::milliseconds) -> Task<> { co_return; };
        manager = std::make_shared<services::DownloadManager>(*storage, *settings, *client, options);
        sl().registerSingleton(manager, u"DownloadManager"_s);
        setItemActions(&actions);
    }
    void TearDown() override {
        // The item actions are reached through a global setter, so the pointer to this fixture's
        // member is withdrawn before the member dies.
        setItemActions(nullptr);
        sl().clear();
        // Transfers started with detach() may still be running, so the manager is given time to go
        // idle before it and the objects it was built from are released, newest first. The result
        // is not checked: a timeout here does not fail the test.
        tunora::test::runUntil([this] { return manager->idle(); });
        manager.reset();
        storage.reset();
        settings.reset();
        client.reset();
        for (const auto& box : boxes_) {
            tunora::test::run(box->close());
        }
    }

    larder::Box& downloads() { return *boxes_.at(1); }
    QString musicPath() const { return storage->storagePaths().musicPath; }

    // A record of `status` in the collections given as {id: title}, with a
    // file in the Music folder when `withFile`.
    Map record(const QString& videoId, const char* status, const Map& collections, bool withFile = false,
               std::int64_t timestamp = 1) {
        // Every collection gets the same timestamp. {songs: Songs} becomes playlists {songs:
        // {title: Songs, timestamp: 1}}.
        Map playlists;
        for (const Map::Entry& entry : collections) {
            playlists.insert(entry.first, Map{{u"title"_s, entry.second}, {u"timestamp"_s, timestamp}});
        }
        Map stored{{u"videoId"_s, videoId},
                   {u"title"_s, u"Title "_s + videoId},
                   {u"status"_s, QString::fromUtf8(status)},
                   {u"playlists"_s, playlists}};
        // Without a file the record has no "path" key at all; a test that needs a path to a
        // missing file inserts one itself.
        if (withFile) {
            const QString path = musicPath() + u"/"_s + videoId + u".m4a"_s;
            tunora::test::writeFile(path, "audio");
            stored.insert(u"path"_s, path);
        }
        return stored;
    }
    void put(const Map& stored) {
        // The box key is the video id, so a second put of the same id replaces the record. The
        // write has finished before downloads() is called, which lets a test check its holder on
        // the next line without running the event loop.
        tunora::test::run(downloads().put(stored.value(u"videoId"_s).toText(), stored));
        manager->downloads();  // published at once
    }

    // Answers every confirm sheet with the next of `answers`; the messages asked.
    void answerConfirms(std::vector<bool> answers) {
        answers_ = std::move(answers);
        // A second call replaces the first handler; otherwise both would answer the same sheet and
        // log its message twice. `asked` is not cleared, so messages add up over calls.
        QObject::disconnect(confirm_);
        confirm_ = QObject::connect(&Modals::instance(), &Modals::confirmRequested,
                                    [this](int id, const QString& message, const QString&, const QString&) {
                                        asked.append(message);
                                        // When the answers run out the reply is No. With {true},
                                        // the first sheet gets Yes and a second one No.
                                        const bool yes = !answers_.empty() && answers_.front();
                                        if (!answers_.empty()) {
                                            answers_.erase(answers_.begin());
                                        }
                                        Modals::instance().answerConfirm(id, yes);
                                    });
    }

    // Members are destroyed in reverse order, so the two temporary folders, declared first,
    // outlast the boxes and services that use them.
    tunora::test::TempDir store_;
    tunora::test::TempDir downloadsFolder;
    FakeShareInterface share_;
    FakeFilePicker picker_;
    std::vector<std::shared_ptr<larder::Box>> boxes_;
    std::unique_ptr<devuduv::DEVuduv> client;
    std::unique_ptr<services::SettingsManager> settings;
    std::unique_ptr<services::FileStorage> storage;
    std::shared_ptr<services::DownloadManager> manager;
    FakeActions actions;
    QStringList asked;
    std::vector<bool> answers_;
    QMetaObject::Connection confirm_;

  public:
    // Modals::instance() outlives the test and the handler captures `this` without a context
    // object, so Qt would not drop the connection by itself.
    ~DownloadHolderTest() override { QObject::disconnect(confirm_); }
};

}  // namespace tunora::app::test
