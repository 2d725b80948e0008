#pragma once

// The saved pages' holder tests' kit: the store in a temporary folder with
// the boxes the pages read, the library service in sl() over a client that
// is never asked, the fake actions, and the confirm sheet answered by hand.

#include "app/registry/service_locator.h"
#include "app/views/stored_song_list_model.h"
#include "app/windows/modals.h"
#include "devuduv/devuduv.h"
#include "fake_actions.h"
#include "larder/larder.h"
#include "platform/json/json.h"
#include "services/library/library_service.h"
#include "support/event_loop.h"
#include "support/temp_dir.h"

#include <QObject>

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

namespace tunora::app::test {

inline Value json(const char* text) { return parseJson(QByteArrayView(text)); }

// The store keys of the rows shown, in order.
inline QStringList shownKeys(const StoredSongListModel& model) {
    QStringList keys;
    for (int row = 0; row < model.rowCount(); ++row) {
        keys.append(model.data(model.index(row), StoredSongListModel::StoreKeyRole).toString());
    }
    return keys;
}

class SavedPagesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        larder::Larder().init(dir_.path());
        for (const char* name : {"FAVOURITES", "SONG_HISTORY", "LIBRARY", "SETTINGS", "SEARCH_HISTORY"}) {
            boxes_.push_back(tunora::test::run(larder::Larder().openBox(QString::fromUtf8(name))));
        }
        devuduv::ServiceConfig config;
        config.origin = QStringLiteral("http://127.0.0.1:9");
        config.apiKey = QStringLiteral("test-key");
        client_ = std::make_unique<devuduv::DEVuduv>(
            devuduv::YTConfig(QStringLiteral("VISITOR"), QStringLiteral("en"), QStringLiteral("IN")),
            devuduv::YTClient::IdUpdate(), devuduv::ClientSettings(), std::move(config));
        library_ = std::make_shared<services::LibraryService>(*client_);
        sl().registerSingleton(library_, QStringLiteral("LibraryService"));
        confirms_ = QObject::connect(&Modals::instance(), &Modals::confirmRequested,
                                     [this](int id, const QString& message, const QString&, const QString&) {
                                         asked.push_back(id);
                                         askedWith.append(message);
                                     });
    }
    void TearDown() override {
        QObject::disconnect(confirms_);
        // Sheets a case left open answer now, so no coroutine waits past it.
        for (const int id : asked) {
            Modals::instance().answerConfirm(id, false);
        }
        tunora::test::runUntil([] { return Modals::instance().pendingConfirms() == 0; });
        sl().clear();
        library_.reset();
        client_.reset();
        for (const auto& box : boxes_) {
            tunora::test::run(box->close());
        }
    }

    larder::Box& box(const QString& name) { return *larder::Larder().box(name); }
    void put(const QString& boxName, const QString& key, const char* record) {
        tunora::test::run(box(boxName).put(key, json(record)));
    }
    // Answers the newest confirm sheet.
    void answer(bool done) {
        ASSERT_FALSE(asked.empty()) << "no confirm sheet was asked for";
        Modals::instance().answerConfirm(asked.back(), done);
    }
    bool sheetAsked(std::size_t count) {
        return tunora::test::runUntil([&] { return asked.size() >= count; });
    }
    services::LibraryService& library() { return *library_; }

    FakeActions actions;
    std::vector<int> asked;
    QStringList askedWith;

  private:
    tunora::test::TempDir dir_;
    std::vector<std::shared_ptr<larder::Box>> boxes_;
    std::unique_ptr<devuduv::DEVuduv> client_;
    std::shared_ptr<services::LibraryService> library_;
    QMetaObject::Connection confirms_;
};

// A holder test over one of the boxes, which holds `seed` (store key and
// JSON record, written in that order) when each case begins.
class SeededBoxTest : public SavedPagesTest {
  protected:
    using Seed = std::vector<std::pair<QString, const char*>>;
    SeededBoxTest(QString boxName, Seed seed) : boxName_(std::move(boxName)), seed_(std::move(seed)) {}

    void SetUp() override {
        SavedPagesTest::SetUp();
        for (const auto& [key, record] : seed_) {
            put(boxName_, key, record);
        }
    }

  private:
    const QString boxName_;
    const Seed seed_;
};

}  // namespace tunora::app::test
