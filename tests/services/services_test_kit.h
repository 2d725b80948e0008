#pragma once

// The services tests' kit: the store in a temporary folder with the boxes
// the services use, a fake music service on the loopback and a real client
// pointed at it.

#include "devuduv/devuduv.h"
#include "larder/larder.h"
#include "support/fake_http_server.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <ostream>

namespace tunora::services::test {

// Inline JSON.
Value json(const char* text);
// A music-service "browse" answer for a playlist page with this title.
Value playlistPage(const char* title);

class ServicesTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // The open box of the name (one of SETTINGS, LIBRARY, SONG_HISTORY).
    larder::Box& box(const QString& name);
    // Closes the box (its writes reach the file first) and opens it again
    // from its file.
    larder::Box& reopen(const QString& name);

    // A client of the fake service with a known visitor id; it reads the
    // settings box as it is when made.
    std::unique_ptr<devuduv::DEVuduv> makeClient();
    // Answers POSTs to "/youtubei/v1/<endpoint>" with JSON (status 200).
    tunora::test::FakeRoute& answer(const QString& endpoint, const Value& body, int status = 200);

    tunora::test::FakeHttpServer service;

  private:
    tunora::test::TempDir dir_;
    std::map<QString, std::shared_ptr<larder::Box>> boxes_;
};

// Counts the notifications of a change notifier while it lives.
class NotificationCount {
  public:
    explicit NotificationCount(ChangeNotifier& notifier);
    ~NotificationCount();
    int count() const { return count_; }

  private:
    ChangeNotifier& notifier_;
    ChangeNotifier::Token token_;
    int count_ = 0;
};

}  // namespace tunora::services::test

namespace tunora {
// Failure messages show values as JSON.
void PrintTo(const Value& value, std::ostream* os);
void PrintTo(const Map& map, std::ostream* os);
}  // namespace tunora
