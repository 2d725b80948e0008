#include "youtube_unspool/reverse_engineering/watch_page.h"

#include "platform/json/json.h"
#include "youtube_unspool/exceptions/youtube_unspool_exception.h"
#include "youtube_unspool/retry/retry.h"
#include "youtube_unspool/reverse_engineering/youtube_http_client.h"

#include <QRegularExpression>

#include <algorithm>

namespace tunora::unspool {

namespace {

void putCookie(WatchPage::Cookies& cookies, const QString& name, const QString& value) {
    auto it = std::find_if(cookies.begin(), cookies.end(),
                           [&](const auto& cookie) { return cookie.first == name; });
    if (it != cookies.end()) {
        it->second = value;
    } else {
        cookies.emplace_back(name, value);
    }
}

const QString kBrokenPage = QStringLiteral("Video watch page is broken.");

// A page the HTML reader cannot make a document of has no player element
// either: it is a broken page.
std::shared_ptr<const HtmlDocument> readDocument(const QString& html) {
    try {
        return std::make_shared<HtmlDocument>(html);
    } catch (const HtmlReadError&) {
        throw TransientFailureException(kBrokenPage);
    }
}

}  // namespace

WatchPage::WatchPage(std::shared_ptr<const HtmlDocument> document, Cookies cookies)
    : document_(std::move(document)), cookies_(std::move(cookies)) {}

Task<WatchPage> WatchPage::get(YoutubeHttpClient& httpClient, VideoId videoId, Deadline deadline) {
    return retry(
        httpClient,
        [&httpClient, videoId, deadline] { return load(httpClient, videoId, deadline); }, deadline);
}

Task<WatchPage> WatchPage::load(YoutubeHttpClient& httpClient, VideoId videoId, Deadline deadline) {
    QUrl url = httpClient.config().videoOrigin.resolved(QUrl(
        QStringLiteral("/watch?v=%1&bpctr=9999999999&has_verified=1&hl=en").arg(videoId.value())));
    // These name every default header of the client, so it adds none.
    HttpHeaders headers{
        {"User-Agent",
         "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
         "Chrome/96.0.4664.18 Safari/537.36"},
        {"Accept", "text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8"},
        {"Accept-Language", "en-us,en;q=0.5"},
        {"Sec-Fetch-Mode", "navigate"},
        {"Cookie", "PREF=hl=en&tz=UTC; SOCS=CAI; GPS=1"},
    };
    const HttpResponse response =
        co_await httpClient.get(std::move(url), std::move(headers), true, std::move(deadline));

    // An answer that sets no cookie still has the fixed ones.
    WatchPage page(readDocument(response.text()),
                   parseCookies(QString::fromLatin1(response.headers.value("set-cookie"))));
    if (!page.isOk()) {
        throw TransientFailureException(kBrokenPage);
    }
    if (!page.isVideoAvailable()) {
        throw VideoUnavailableException::unavailable(videoId);
    }
    co_return page;
}

// Set-Cookie fields arrive joined by "," without blanks; a cookie is a name
// right after the start or a comma, "=", and a value up to its first ";":
//
//   a=1; path=/; secure,bb=2; expires=Mon, 01 Jan 2024 …
//   └───┘               └────┘
// so a cookie without attributes (no ";") is not read.
WatchPage::Cookies WatchPage::parseCookies(const QString& setCookie) {
    static const QRegularExpression cookieExp(QStringLiteral(R"((?:^|,)(\w.+?)=(.*?);)"));
    Cookies cookies;
    for (auto it = cookieExp.globalMatch(setCookie); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        putCookie(cookies, match.captured(1), match.captured(2));
    }
    putCookie(cookies, QStringLiteral("PREF"), QStringLiteral("hl=en"));
    putCookie(cookies, QStringLiteral("SOCS"), QStringLiteral("CAI"));
    putCookie(cookies, QStringLiteral("GPS"), QStringLiteral("1"));
    return cookies;
}

QString WatchPage::cookieString() const {
    QStringList parts;
    for (const auto& [name, value] : cookies_) {
        parts << name + QLatin1Char('=') + value;
    }
    return parts.join(QStringLiteral("; "));
}

const Value& WatchPage::ytCfg() const {
    return ytCfg_.get([this] {
        static const QRegularExpression ytCfgExp(
            QStringLiteral(R"(ytcfg\.set\s*\(\s*({.+?})\s*\)\s*;)"));
        const QRegularExpressionMatch match =
            ytCfgExp.match(readingHtml([this] { return document_->serialize(); }));
        if (!match.hasMatch()) {
            throw ProgramError(QStringLiteral("The watch page holds no ytcfg.set({...}) call"));
        }
        Value config = parseJson(match.captured(1));
        if (!config.isMap()) {
            throw ProgramError(QStringLiteral("The watch page's ytcfg is not an object"));
        }
        return config;
    });
}

bool WatchPage::isOk() const {
    return readingHtml([this] {
        const std::optional<HtmlElement> body = document_->body();
        return body && !body->select(u"#player").empty();
    });
}

bool WatchPage::isVideoAvailable() const {
    return readingHtml([this] { return !document_->select(u"meta[property=\"og:url\"]").empty(); });
}

}  // namespace tunora::unspool
