#pragma once

// UpdateService: compares the running program's version with the one a
// small JSON release feed publishes ({"version": "1.2.0"}). The feed's
// address and the download page's are configuration values
// (services::ServiceAddresses); an empty feed address sends nothing.
//
// One check GETs the feed with no extra header fields, within a total
// deadline (10 s, from the request to the body's last byte: a host that
// never answers or trickles ends there) and reads at most 64 KiB of body.
// Its "version" is a text, or a number read as its text; absent or null it
// reads as "1.0.0"; a version of one or two parts ("2", "1.2") reads with
// ".0" parts added, one of four or more numbers ("1.2.3.4") is no update.
// Any other text that does not read as a version (markup, an error page,
// junk) fails the check: it never reports the running version the latest.
//
// Failures never reach the caller: check() reports them as Failed (with
// "Error checking for update: " and the failure's text in the log), and
// checkForUpdate() as no update.

#include "platform/async/task.h"

#include <QString>
#include <QUrl>

#include <chrono>
#include <optional>

namespace tunora::services {

struct UpdateInfo {
    // The published version as a semantic version's text ("1.2.0").
    QString version;
    QString message;
    // The download page.
    QUrl url;
};

struct UpdateOptions {
    QUrl feed;
    QUrl downloadPage;
    // The running program's version, a semantic version.
    QString runningVersion;
    std::chrono::milliseconds deadline{10000};
    qint64 maxBodyBytes = 64 * 1024;
};

struct UpdateCheck {
    enum class Outcome { Newer, Latest, Failed };
    Outcome outcome = Outcome::Failed;
    // With Newer.
    std::optional<UpdateInfo> update;
    // With Failed: what went wrong.
    QString error;
};

class UpdateService {
  public:
    static constexpr const char* kMessage =
        "A new version of Tunora Music is available. Please update to continue.";

    explicit UpdateService(UpdateOptions options);

    // Completes with the update, or with none when there is no newer
    // version or the check failed.
    Task<std::optional<UpdateInfo>> checkForUpdate() const;
    // The same check, telling a failure from the latest version.
    Task<UpdateCheck> check() const;

  private:
    UpdateOptions options_;
};

}  // namespace tunora::services
