#pragma once

// YTClient: the core of the music-service client. It holds the header set
// and the request context, posts the JSON requests of the service's web API,
// makes plain GETs, and fetches a visitor id from the service's home page
// when it has none. DEVuduv (devuduv/devuduv.h) adds the operations.
//
// Error contract: transport failures never reach the caller. A POST answered
// with a status other than 200 gives an empty map; a POST that fails outright
// (no connection, a stalled transfer past the time-out, an answer that is not
// a JSON object) gives an empty map, and a GET that fails outright a response
// with status 503 and an empty body; both log "Exception in YTClient::…".
// A request that a page needs for its content also stamps
// lastConnectionErrorTime(), which takes the page offline; the listening
// pings (addYoutubeHistory(), addPlayingStats()) do not: the addresses they
// report to (the history's on a host the player answer names) are what a
// blocker keeps unreachable while the content comes through, and nothing
// the user sees depends on them.
//
// Only resetVisitorId() fails outward, with JsonError for a ytcfg block that
// is not JSON or a visitor id that is not text fit for a header (sendRequest
// catches that too). A configuration whose visitor id breaks the rule of
// visitorIdFault() is taken as one without an id: the client asks for a new
// one, as on a first start, instead of failing to build its headers.
//
// A program error - ProgramError or std::logic_error, a fault of the calling
// code or of the client's own configuration rather than of the service - is
// no transport failure: it leaves every operation as it was thrown, is not
// logged and stamps nothing.
//
// What the client reads of the user's settings it asks of the ClientSettings
// it was made with (see there).
//
// A request still running when the client goes ends with what a failed
// request gives (an empty map, an empty 503 response) on a later turn of the
// event loop, without touching the client and without stamping or logging:
// the program tearing down is no connection failure.

#include "devuduv/client/client_config.h"
#include "platform/async/notifier.h"
#include "platform/async/task.h"
#include "platform/http/http_client.h"
#include "platform/value/value.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace tunora::devuduv {

// Where the service lives and the clock the client reads. The program takes
// the build configuration; tests point it at a loopback fake and fix the clock.
struct ServiceConfig {
    // Scheme and host (and port) without a trailing slash: the base of every
    // address, the "Origin" header and the page the visitor id comes from.
    QString origin;
    QString apiKey;
    // Local time: its date names the client version, its instant stamps
    // connection errors.
    std::function<QDateTime()> clock = &QDateTime::currentDateTime;
    // A request that moves no byte for this long fails outright.
    std::chrono::milliseconds timeout = std::chrono::seconds(30);

    static ServiceConfig fromBuild();
};

// What the client reads of the user's settings, asked anew each time it is
// needed: the language ("hl") and location ("gl") of the request context,
// whenever the context is built (at construction and by refreshContext()),
// and the past queries, in the order to list them, on each
// getSearchSuggestions().
//
// A function left empty reads as nothing stored: "en-IN", "IN" and no past
// queries. What a function throws reaches the caller of the operation that
// asked (initializeContext(), refreshContext(), getSearchSuggestions()); the
// constructor logs it as "Exception in YTClient::init: …" and leaves the
// context empty. The functions run on the client's loop and must not block.
struct ClientSettings {
    std::function<QString()> language;
    std::function<QString()> location;
    std::function<QStringList()> searchHistory;

    // The store's boxes as the program keeps them: "LANGUAGE" and "LOCATION"
    // of "SETTINGS" (a value that is not text reads as nothing stored), and
    // the text values of "SEARCH_HISTORY" in the box's key order. Each call
    // reads the box open at that moment, so the settings may be made before
    // the boxes are opened; a call while its box is not open throws
    // LarderError.
    static ClientSettings fromLarder();
};

class YTClient {
  public:
    // Told every visitor id fetched from the service. It runs inside the
    // client's own work: a callback that starts asynchronous work must
    // detach it; one that throws is logged and ignored.
    using IdUpdate = std::function<void(const QString&)>;

    static constexpr const char kVisitorIdHeader[] = "X-Goog-Visitor-Id";
    static constexpr QStringView kDefaultLanguage = u"en-IN";
    static constexpr QStringView kDefaultLocation = u"IN";
    // The longest visitor id kept and sent; the service's are some 30 to
    // 100 characters, and one past this would be sent with every request.
    static constexpr qsizetype kMaxVisitorIdLength = 512;

    // The rule a visitor id keeps to be stored, sent as a header and read
    // back: visible ASCII only (no control character, no space, nothing the
    // header would trim or carry garbled), at most kMaxVisitorIdLength
    // characters. What breaks it, in words for the log and a restore's
    // result; nothing for a fit id and for "" (no id known). Every keeper of
    // the id asks this one rule: the client for a fetched id and for the one
    // it is made with, start-up for the stored one, a restore for a backup's.
    static std::optional<QString> visitorIdFault(QStringView visitorId);

    // Builds the header set (with the visitor id of `config`) and the request
    // context at once; a context that cannot be built is logged and left
    // empty.
    YTClient(YTConfig config, IdUpdate onIdUpdate, ClientSettings settings = ClientSettings::fromLarder(),
             ServiceConfig service = ServiceConfig::fromBuild());
    YTClient(const YTClient&) = delete;
    YTClient& operator=(const YTClient&) = delete;

    // Sent with every POST and with the pings' GETs.
    const HttpHeaders& headers() const { return headers_; }
    // {"context": the request context}, merged into every POST body.
    const Map& context() const { return context_; }
    const YTConfig& config() const { return config_; }
    // The day stamp the history ping sends; none until its first use.
    std::optional<std::int64_t> signatureTimestamp() const { return signatureTimestamp_; }
    const ServiceConfig& service() const { return service_; }
    const ClientSettings& settings() const { return settings_; }

    // POSTs `body` with the request context to origin + "/youtubei/v1/" +
    // endpoint, with `additionalParams` (a continuation string) appended to
    // the query as given. Fetches a visitor id first while none is known.
    // The answer's JSON object, or an empty map (see the error contract).
    Task<Map> sendRequest(QString endpoint, Map body, QString additionalParams = {});
    // GETs the address with exactly these headers; the response whatever its
    // status, or an empty 503 response.
    Task<HttpResponse> sendGetRequest(QString url, HttpHeaders headers);
    // Reads the visitor id from the ytcfg block of the home page, keeps it
    // when found (telling the callback) and rebuilds the headers either way.
    Task<> resetVisitorId();
    // The header set of initializeHeaders() with the configuration's visitor
    // id; whatever else the old set held is gone.
    Task<> refreshHeaders();
    // Rebuilds the request context from the settings and today's date; on a
    // failure of the settings the context stays as it was.
    void refreshContext();
    // The play-statistics ping: the position in seconds ("cmt") and the video
    // id. The response whatever its status, or an empty 503 that stamps no
    // connection error: only a program error fails it.
    Task<HttpResponse> addPlayingStats(QString videoId, std::chrono::microseconds position);

    // The eight fixed headers, in the order sent.
    HttpHeaders initializeHeaders() const;
    // {"context": {"client": {"hl", "gl", "clientName", "clientVersion"}, "user": {}}}.
    Map initializeContext() const;

    // Epoch milliseconds of the last content request that failed outright
    // (the pings count for nothing); 0 until the first. One for the process;
    // it notifies only on a change.
    static ValueNotifier<std::int64_t>& lastConnectionErrorTime();

  private:
    template <class>
    friend class BrowsingMixin;

    // Whether a failed request stamps lastConnectionErrorTime(): those a page
    // needs for its content do, the pings do not.
    enum class Purpose : bool { content, ping };

    void init() noexcept;
    Task<Map> post(QString endpoint, Map body, QString additionalParams, Purpose purpose);
    Task<HttpResponse> get(QString url, HttpHeaders headers, Purpose purpose);
    Task<> fetchVisitorId(Purpose purpose);
    // Logs "Exception in YTClient::<operation>: " and the error's text.
    void logException(const char* operation, std::exception_ptr error) const;
    // logException, and for content stamps lastConnectionErrorTime(); a
    // program error is rethrown instead.
    void noteConnectionFailure(const char* operation, std::exception_ptr error, Purpose purpose) const;
    void tellIdUpdate(const QString& visitorId) const noexcept;

    HttpHeaders headers_;
    Map context_;
    std::optional<std::int64_t> signatureTimestamp_;
    YTConfig config_;
    IdUpdate onIdUpdate_;
    ClientSettings settings_;
    ServiceConfig service_;
    HttpClient http_;
    // Expires with the client (it is destroyed first): a request resumed
    // after the client went checks it before reading any member.
    std::shared_ptr<const bool> alive_ = std::make_shared<const bool>(true);
};

}  // namespace tunora::devuduv
