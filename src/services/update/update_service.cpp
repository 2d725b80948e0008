#include "services/update/update_service.h"

#include "platform/core/error.h"
#include "platform/core/log.h"
#include "platform/core/semantic_version.h"
#include "platform/http/http_client.h"
#include "platform/json/json.h"

#include <QLocale>
#include <QTimer>

#include <algorithm>
#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace tunora::services {

namespace {

const Logger& log() {
    static const Logger logger("UpdateService");
    return logger;
}

// The feed's body, or nothing when it answered another status than 200.
// The whole transfer must end within `deadline`: when the time runs out the
// client (while the head is awaited) or the stream (while the body is read)
// is closed, which fails the read in flight, and that failure is reported
// as the time-out it is. A body past `maxBytes` is not read further.
Task<std::optional<QByteArray>> fetchFeed(QUrl url, std::chrono::milliseconds deadline,
                                          qint64 maxBytes) {
    auto client = std::make_unique<HttpClient>();
    client->setTimeout(deadline);
    HttpStream stream;
    bool timedOut = false;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        timedOut = true;
        client.reset();
        stream = HttpStream();
    });
    timer.start(deadline);
    const QString host = url.authority();
    try {
        HttpStream opened = co_await client->open(HttpRequest::get(std::move(url)));
        if (timedOut) {
            throw HttpError(HttpError::Kind::TimedOut, host, QString());
        }
        stream = std::move(opened);
        if (stream.head().status != 200) {
            co_return std::nullopt;
        }
        QByteArray body;
        while (true) {
            std::optional<QByteArray> piece = co_await stream.next();
            if (!piece) {
                break;
            }
            if (body.size() + piece->size() > maxBytes) {
                throw Error(u"The release feed is larger than %1 bytes"_s.arg(maxBytes));
            }
            body += *piece;
        }
        co_return body;
    } catch (const HttpError&) {
        if (!timedOut) {
            throw;
        }
    }
    throw HttpError(
        HttpError::Kind::TimedOut, host,
        u"The release feed from %1 did not arrive within %2 ms"_s.arg(host).arg(deadline.count()));
}

// The feed's "version" as text; absent or null reads as "1.0.0".
QString versionText(const Value& version) {
    if (version.isNull()) {
        return u"1.0.0"_s;
    }
    if (version.isText()) {
        return version.toText();
    }
    if (version.isInteger()) {
        return QString::number(version.toInteger());
    }
    if (version.isDouble()) {
        return QString::number(version.toDouble(), 'g', QLocale::FloatingPointShortest);
    }
    throw Error(u"The release feed's version is a "_s + version.typeName() + u", not a version"_s);
}

// How much of an unreadable version a failure quotes.
constexpr qsizetype kQuotedVersion = 100;

// One part of a dotted version: decimal digits only.
bool isNumber(const QString& part) {
    return !part.isEmpty() &&
           std::all_of(part.begin(), part.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

UpdateCheck latest() {
    return UpdateCheck{.outcome = UpdateCheck::Outcome::Latest, .update = {}, .error = {}};
}

}  // namespace

UpdateService::UpdateService(UpdateOptions options) : options_(std::move(options)) {}

Task<std::optional<UpdateInfo>> UpdateService::checkForUpdate() const {
    const UpdateCheck result = co_await check();
    co_return result.update;
}

Task<UpdateCheck> UpdateService::check() const {
    // The task keeps its own copy: the service may go while it runs.
    const UpdateOptions options = options_;
    try {
        const auto running = SemanticVersion::parse(options.runningVersion);
        if (!running) {
            throw Error(u"The running version "_s + options.runningVersion +
                        u" is not a semantic version"_s);
        }
        if (options.feed.isEmpty()) {
            throw Error(u"No release feed is configured"_s);
        }
        const std::optional<QByteArray> body =
            co_await fetchFeed(options.feed, options.deadline, options.maxBodyBytes);
        if (!body) {
            co_return UpdateCheck{.outcome = UpdateCheck::Outcome::Failed,
                                  .update = {},
                                  .error = u"The release feed could not be read"_s};
        }
        const Value feed = parseJson(QByteArrayView(*body));
        if (!feed.isMap()) {
            throw Error(u"The release feed is not a JSON object"_s);
        }
        const QString text = versionText(feed.asMap().value(u"version"_s));
        std::optional<SemanticVersion> published = SemanticVersion::parse(text);
        if (!published) {
            const QStringList parts = text.split(u'.');
            if (parts.size() > 3 && std::all_of(parts.begin(), parts.end(), isNumber)) {
                // A version of four or more numbers is not one this program
                // takes: no update, as the feed's format has it.
                co_return latest();
            }
            if (parts.size() <= 2) {
                published =
                    SemanticVersion::parse(text + (parts.size() == 2 ? u".0"_s : u".0.0"_s));
            }
            if (!published) {
                // Markup, an error page's text, junk: the check failed, it
                // did not find this version the latest.
                // Quoted cut short: the feed may send up to 64 KiB of it.
                throw Error(u"The published version \""_s + text.left(kQuotedVersion) +
                            (text.size() > kQuotedVersion ? u"...\""_s : u"\""_s) +
                            u" is not a version"_s);
            }
        }
        if (*published <= *running) {
            co_return latest();
        }
        co_return UpdateCheck{
            .outcome = UpdateCheck::Outcome::Newer,
            .update = UpdateInfo{published->toString(), QString::fromUtf8(kMessage),
                                 options.downloadPage},
            .error = {}};
    } catch (const ProgramError&) {
        throw;
    } catch (const std::exception& error) {
        const QString text = QString::fromUtf8(error.what());
        // The failure's text can quote the feed: one line of it, cut.
        log().warning(u"Error checking for update: "_s + forLog(text, 400));
        co_return UpdateCheck{.outcome = UpdateCheck::Outcome::Failed, .update = {}, .error = text};
    }
}

}  // namespace tunora::services
