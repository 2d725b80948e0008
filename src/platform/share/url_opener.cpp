/*
 * Lets only web addresses through to the subclass's openWebAddress(), and logs a warning when
 * either step refuses.
 */
#include "platform/share/url_opener.h"

#include "platform/core/log.h"

namespace tunora {
namespace {
const Logger& openerLog() {
    static const Logger logger("urlOpener");
    return logger;
}
}  // namespace

bool isWebAddress(const QUrl& url) {
    const QString scheme = url.scheme();  // QUrl keeps schemes in lower case
    // A valid URL may still lack a host: "https:page" has only a path and is refused.
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
           !url.host().isEmpty();
}

bool UrlOpener::open(const QUrl& url) {
    if (!isWebAddress(url)) {
        // User info and query can carry credentials, so they stay out of the log.
        openerLog().warning(
            QStringLiteral("Not opened, not a web address: %1")
                .arg(url.toString(QUrl::RemoveUserInfo | QUrl::RemoveQuery).left(200)));
        return false;
    }
    if (!openWebAddress(url)) {
        openerLog().warning(QStringLiteral("The desktop did not open %1")
                                .arg(url.toString(QUrl::RemoveUserInfo | QUrl::RemoveQuery)));
        return false;
    }
    return true;
}

// The address is recorded even when `answer` is false.
bool FakeUrlOpener::openWebAddress(const QUrl& url) {
    opened.append(url);
    return answer;
}

}  // namespace tunora
