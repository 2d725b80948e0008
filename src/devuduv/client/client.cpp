/*
 * Talks to the music service: it builds the headers and the request context, sends POSTs and GETs,
 * and obtains a visitor id from the home page when none is known. A POST fetches that id first,
 * then sends the body merged with the context and returns the parsed object. Failures meet in
 * noteConnectionFailure(), which logs them, stamps the shared error time for content requests and
 * lets program errors through. Coroutines that touch members after a wait hold a weak reference to
 * alive_ and must check it first, because the client may be destroyed meanwhile.
 */
#include "devuduv/client/client.h"

#include "devuduv/helpers/helpers.h"
#include "larder/larder.h"
#include "platform/core/log.h"
#include "platform/json/json.h"
#include "tunora/build_config.h"

#include <QRegularExpression>
#include <QUrl>

#include <stdexcept>

namespace tunora::devuduv {

using namespace Qt::Literals::StringLiterals;

namespace {

const Logger& clientLog() {
    static const Logger logger("devuduv");
    return logger;
}

// ytcfg.set({...}); on one line: the lazy group takes the shortest object
// that the closing parenthesis and semicolon can follow. '.' of PCRE would
// take a carriage return, so line breaks are excluded by name.
const QRegularExpression& ytcfgPattern() {
    // In ytcfg.set({"a":{"b":1}}); the group first tries to end at the inner brace, finds another
    // brace instead of the parenthesis, and grows to {"a":{"b":1}}. At least one character is
    // needed between the braces.
    static const QRegularExpression pattern(uR"(ytcfg\.set\s*\(\s*(\{[^\n\r\x{2028}\x{2029}]+?\})\s*\)\s*;)"_s);
    return pattern;
}

// Stands in for a response when a GET got none; the body stays empty, so a reader of the page
// simply finds nothing in it.
HttpResponse failedResponse() {
    HttpResponse response;
    response.status = 503;
    return response;
}

// Seconds as the shortest decimal that reads back to the same double, always
// with a fractional part: 10.0, 61.234.
QString secondsText(std::chrono::microseconds position) {
    // The cast drops what is below a millisecond: 61,234,567 microseconds become 61,234
    // milliseconds and then 61.234.
    const double seconds = double(std::chrono::duration_cast<std::chrono::milliseconds>(position).count()) / 1000;
    QString text = QString::number(seconds, 'f', QLocale::FloatingPointShortest);
    // Whole seconds come out without a point, so 10 becomes "10.0".
    if (!text.contains(u'.')) {
        text += u".0"_s;
    }
    return text;
}

// A fault of the code rather than of the service: it must reach the caller
// as thrown, not read as a failed request.
bool isProgramError(std::exception_ptr error) {
    // An exception_ptr can't be inspected directly; rethrowing it here lets the handlers sort it
    // by type.
    try {
        std::rethrow_exception(error);
    } catch (const ProgramError&) {
        return true;
    } catch (const std::logic_error&) {
        return true;
    } catch (...) {
        return false;
    }
}

// A value to keep as the visitor id: text, and fit for the header it is sent
// in. Anything else is a home page this client cannot read.
QString visitorIdOf(const Value& id) {
    if (!id.isText()) {
        throw JsonError(u"VISITOR_DATA is a "_s + id.typeName() + u", not text"_s);
    }
    // The error names the fault and its position but does not repeat the id.
    if (const std::optional<QString> fault = YTClient::visitorIdFault(id.toText())) {
        throw JsonError(u"VISITOR_DATA "_s + *fault);
    }
    return id.toText();
}

}  // namespace

ClientSettings ClientSettings::fromLarder() {
    // Makes a reader that owns its key and fallback. The box is opened inside the inner function,
    // so each call sees the value stored at that time.
    const auto setting = [](QString key, QString fallback) {
        return [key = std::move(key), fallback = std::move(fallback)] {
            return larder::Larder().box(u"SETTINGS"_s)->get(key).textOr(fallback);
        };
    };
    return ClientSettings{
        .language = setting(u"LANGUAGE"_s, YTClient::kDefaultLanguage.toString()),
        .location = setting(u"LOCATION"_s, YTClient::kDefaultLocation.toString()),
        .searchHistory =
            [] {
                QStringList queries;
                for (const Value& query : larder::Larder().box(u"SEARCH_HISTORY"_s)->values()) {
                    // Entries that are not text are passed over without failing the list.
                    if (query.isText()) {
                        queries << query.toText();
                    }
                }
                return queries;
            },
    };
}

ServiceConfig ServiceConfig::fromBuild() {
    ServiceConfig service;
    service.origin = QString::fromUtf8(build::kMusicOrigin);
    service.apiKey = QString::fromUtf8(build::kMusicApiKey);
    return service;
}

YTClient::YTClient(YTConfig config, IdUpdate onIdUpdate, ClientSettings settings, ServiceConfig service)
    : config_(std::move(config)),
      onIdUpdate_(std::move(onIdUpdate)),
      settings_(std::move(settings)),
      service_(std::move(service)) {
    // The transfer time-out must be set before any request; init() itself sends none.
    http_.setTimeout(service_.timeout);
    init();
}

std::optional<QString> YTClient::visitorIdFault(QStringView visitorId) {
    // Checked before the characters, so an overlong id is refused without being scanned. An empty
    // id passes both checks, as the loop has nothing to look at.
    if (visitorId.size() > kMaxVisitorIdLength) {
        return u"is longer than %1 characters"_s.arg(kMaxVisitorIdLength);
    }
    for (qsizetype i = 0; i < visitorId.size(); ++i) {
        const char16_t c = visitorId[i].unicode();
        // A tab, for example, is reported as U+0009. Positions count from 0.
        if (c < 0x20 || c == 0x7f) {
            return u"holds the control character U+%1 at %2"_s.arg(uint(c), 4, 16, QLatin1Char('0')).arg(i);
        }
        if (c == u' ') {
            return u"holds a space at %1"_s.arg(i);
        }
        // 0x7f was caught above, so what remains beyond 0x7e is outside ASCII.
        if (c > 0x7e) {
            return u"holds a character outside ASCII at %1"_s.arg(i);
        }
    }
    return std::nullopt;
}

void YTClient::init() noexcept {
    if (const std::optional<QString> fault = visitorIdFault(config_.visitorData())) {
        // Kept, it would fail the header set and with it every request.
        clientLog().warning(u"The visitor id the client was given "_s + *fault + u": a new one is asked for"_s);
        // Language and location are kept. The emptied id is what makes post() ask for a new one
        // before its first request.
        config_ = YTConfig(QString(), config_.language(), config_.location());
    }
    try {
        // The headers come first, so a context that can't be built, for example because a settings
        // box is not open, still leaves a client with its headers.
        headers_ = initializeHeaders();
        headers_.set(kVisitorIdHeader, config_.visitorData().toUtf8());
        context_ = initializeContext();
    } catch (...) {
        logException("init", std::current_exception());
    }
}

HttpHeaders YTClient::initializeHeaders() const {
    return HttpHeaders{
        {"User-Agent",
         "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
         "Chrome/105.0.0.0 Safari/537.36 Edg/105.0.1343.42"},
        {"accept", "*/*"},
        {"accept-encoding", "gzip, deflate"},
        {"content-type", "application/json"},
        // Sent although the bodies are plain JSON: the service's own web
        // client does so.
        {"content-encoding", "gzip"},
        {"Origin", service_.origin.toUtf8()},
        {"cookie", "CONSENT=YES+1"},
        {"Accept-Language", "en"},
    };
}

Map YTClient::initializeContext() const {
    // Calling an empty std::function would throw, so a setting without a reader takes its default
    // here.
    const QString language = settings_.language ? settings_.language() : kDefaultLanguage.toString();
    const QString location = settings_.location ? settings_.location() : kDefaultLocation.toString();
    // The local date goes in as eight digits between "1." and ".01.00". It is fixed when the
    // context is built, so a client that runs past midnight keeps the old version until
    // refreshContext().
    const QString version = u"1."_s + service_.clock().date().toString(u"yyyyMMdd"_s) + u".01.00"_s;
    const Map client{
        {u"hl"_s, language},
        {u"gl"_s, location},
        {u"clientName"_s, u"WEB_REMIX"_s},
        {u"clientVersion"_s, version},
    };
    return Map{{u"context"_s, Map{{u"client"_s, client}, {u"user"_s, Map()}}}};
}

Task<Map> YTClient::sendRequest(QString endpoint, Map body, QString additionalParams) {
    return post(std::move(endpoint), std::move(body), std::move(additionalParams), Purpose::content);
}

Task<HttpResponse> YTClient::sendGetRequest(QString url, HttpHeaders headers) {
    return get(std::move(url), std::move(headers), Purpose::content);
}

// Takes the same path as the fetch inside post(), but with no catch around it, so a JsonError
// reaches the caller.
Task<> YTClient::resetVisitorId() { return fetchVisitorId(Purpose::content); }

Task<Map> YTClient::post(QString endpoint, Map body, QString additionalParams, Purpose purpose) {
    // The body is put together before the first wait, so a refreshContext() during the visitor id
    // fetch affects later requests, not this one.
    Map request;
    mergeInto(request, body);
    mergeInto(request, context_);
    const std::weak_ptr<const bool> alive = alive_;
    try {
        if (config_.visitorData().isEmpty()) {
            // This may return without an id, when the page didn't load or held none. The request
            // is sent all the same, and the next POST tries the fetch again because the id is
            // still empty.
            co_await fetchVisitorId(purpose);
            // Checked after each wait, before config_, headers_ or http_ is touched.
            if (alive.expired()) {
                co_return Map();
            }
        }
        if (!headers_.contains(kVisitorIdHeader)) {
            headers_.set(kVisitorIdHeader, config_.visitorData().toUtf8());
        }
        // additionalParams follows the key directly, so it has to bring its own "&".
        const QUrl url(service_.origin + u"/youtubei/v1/"_s + endpoint + u"?alt=json&key="_s + service_.apiKey +
                       additionalParams);
        HttpRequest post = HttpRequest::post(url, writeJson(request), headers_);
        const HttpResponse response = co_await http_.send(std::move(post));
        if (alive.expired()) {
            co_return Map();
        }
        // A refused request is neither logged nor stamped: the service was reached, so this is no
        // connection failure.
        if (response.status != 200) {
            co_return Map();
        }
        const Value answer = parseJson(response.text());
        if (!answer.isMap()) {
            // Thrown into the handler below, so an unusable answer is logged and stamped like a
            // lost connection.
            throw JsonError(QStringLiteral("The answer is a %1, not a JSON object").arg(answer.typeName()));
        }
        co_return answer.toMap();
    } catch (...) {
        // Comes before the noting call, which reads members. Once the client is gone, even a
        // program error ends as an empty map.
        if (alive.expired()) {
            co_return Map();
        }
        noteConnectionFailure("sendRequest", std::current_exception(), purpose);
    }
    co_return Map();
}

Task<HttpResponse> YTClient::get(QString url, HttpHeaders headers, Purpose purpose) {
    const std::weak_ptr<const bool> alive = alive_;
    try {
        HttpRequest request = HttpRequest::get(QUrl(url), std::move(headers));
        // The wait has to stand inside the try block for a failed transfer to be caught here. A
        // response needs no alive check, since returning it touches no member.
        co_return co_await http_.send(std::move(request));
    } catch (...) {
        if (alive.expired()) {
            co_return failedResponse();
        }
        noteConnectionFailure("sendGetRequest", std::current_exception(), purpose);
    }
    co_return failedResponse();
}

Task<> YTClient::fetchVisitorId(Purpose purpose) {
    HttpHeaders withoutId = headers_;
    // Removed from a copy, so the client's own headers stay usable while the page loads.
    withoutId.remove(kVisitorIdHeader);
    const std::weak_ptr<const bool> alive = alive_;
    const HttpResponse page = co_await get(service_.origin, std::move(withoutId), purpose);
    if (alive.expired()) {
        co_return;
    }
    // The status is not looked at: a failed fetch arrives as an empty 503 page, doesn't match, and
    // falls through to the header refresh.
    const QRegularExpressionMatch match = ytcfgPattern().match(page.text());
    if (match.hasMatch()) {
        const Value ytcfg = parseJson(match.captured(1));
        const Value& id = nav(ytcfg, {u"VISITOR_DATA"_s});
        // A missing VISITOR_DATA is no error, but an unfit one throws here, before config_ or the
        // headers have changed.
        const std::optional<QString> visitorId = id.isNull() ? std::nullopt : std::optional(visitorIdOf(id));
        config_ = config_.copyWith(visitorId);
        if (visitorId) {
            // The callback already finds the new id in config(), while headers() holds the old set
            // until the refresh below.
            tellIdUpdate(*visitorId);
        }
    }
    co_await refreshHeaders();
}

Task<> YTClient::refreshHeaders() {
    // Built aside and moved in at the end, so a throw on the way leaves the old headers whole.
    HttpHeaders headers = initializeHeaders();
    headers.set(kVisitorIdHeader, config_.visitorData().toUtf8());
    headers_ = std::move(headers);
    co_return;
}

void YTClient::refreshContext() { context_ = initializeContext(); }

// Unlike post(), this asks for no visitor id first; it sends the headers as they are.
Task<HttpResponse> YTClient::addPlayingStats(QString videoId, std::chrono::microseconds position) {
    const std::weak_ptr<const bool> alive = alive_;
    try {
        // The id comes from a song map: encoded, it stays one query value.
        const QUrl url(service_.origin + u"/api/stats/watchtime?ns=yt&ver=2&c=WEB_REMIX&cmt="_s +
                       secondsText(position) + u"&docid="_s + QString::fromLatin1(QUrl::toPercentEncoding(videoId)));
        // An id such as "a&b" was encoded to "a%26b" above, so it can't start another query
        // parameter.
        HttpRequest get = HttpRequest::get(url, headers_);
        co_return co_await http_.send(std::move(get));
    } catch (...) {
        if (alive.expired()) {
            co_return failedResponse();
        }
        noteConnectionFailure("addPlayingStats", std::current_exception(), Purpose::ping);
    }
    co_return failedResponse();
}

// Created on first use and shared by the clients of the process, so a failure in one is seen by
// whoever watches.
ValueNotifier<std::int64_t>& YTClient::lastConnectionErrorTime() {
    static ValueNotifier<std::int64_t> stamp(0);
    return stamp;
}

void YTClient::logException(const char* operation, std::exception_ptr error) const {
    clientLog().warning(u"Exception in YTClient::"_s + QLatin1String(operation) + u": "_s + describeException(error));
}

void YTClient::noteConnectionFailure(const char* operation, std::exception_ptr error, Purpose purpose) const {
    // Tested before logging and stamping, so a program error leaves neither trace. The callers run
    // this inside their catch blocks, so the rethrow leaves the operation itself.
    if (isProgramError(error)) {
        std::rethrow_exception(error);
    }
    logException(operation, error);
    if (purpose == Purpose::content) {
        lastConnectionErrorTime().setValue(service_.clock().toMSecsSinceEpoch());
    }
}

// Exceptions end here because fetchVisitorId() still has to refresh the headers after the call; an
// escaping one would leave them with the old id.
void YTClient::tellIdUpdate(const QString& visitorId) const noexcept {
    if (!onIdUpdate_) {
        return;
    }
    try {
        onIdUpdate_(visitorId);
    } catch (...) {
        logException("onIdUpdate", std::current_exception());
    }
}

}  // namespace tunora::devuduv
