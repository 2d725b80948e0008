#include "youtube_unspool/services/audio_stream_client.h"

#include "platform/http/http_error.h"
#include "youtube_unspool/exceptions/youtube_unspool_exception.h"
#include "youtube_unspool/extensions/query_string.h"

#include <QList>

#include <algorithm>

namespace tunora::unspool {

struct AudioStreamClient::Shared {
    std::shared_ptr<HttpClient> http;
    UnspoolConfig config;
};

// One stream in progress. Shared between the handle and a read in flight, so
// either may end first.
struct AudioByteStream::State {
    std::shared_ptr<const AudioStreamClient::Shared> client;
    QUrl address;  // gains the "range" parameter when the range travels in the query
    std::int64_t end = 0;
    std::int64_t count = 0;  // bytes passed on so far, counted from 0
    int errorCount = 0;      // loop failures since an answer last passed bytes on
    int fatalAnswers = 0;    // 4xx answers in a row

    // The body being read, and how many of its first bytes lie before
    // `count` (a host that sent the whole body again) and are dropped.
    std::optional<HttpStream> body;
    std::int64_t skip = 0;
    bool bodyDelivered = false;

    bool reading = false;
    bool cancelled = false;
    bool complete = false;
    std::exception_ptr failure;  // what ended the stream
};

namespace {

using State = AudioByteStream::State;

bool isProgramError(std::exception_ptr failure) { return audioStreamRetryCost(failure) == 0; }

// The addresses of the Android client take the range in a header; all others
// in the query.
bool rangeInHeader(const QUrl& address) {
    return queryParameter(address.query(QUrl::FullyEncoded), QStringLiteral("c")) ==
           QLatin1String("ANDROID");
}

// `url` with its query parameter "range" set to `value`: at the place of the
// first one (later ones dropped), or appended. The other parameters keep
// their encoding, since a signature may be among them.
QUrl withRangeParameter(QUrl url, const QByteArray& value) {
    const QByteArray query = url.query(QUrl::FullyEncoded).toLatin1();
    const QByteArray field = "range=" + value;
    QList<QByteArray> pairs;
    bool placed = false;
    for (const QByteArray& pair : query.split('&')) {
        const qsizetype equals = pair.indexOf('=');
        if ((equals < 0 ? pair : pair.first(equals)) != "range") {
            if (!pair.isEmpty()) {
                pairs << pair;
            }
        } else if (!placed) {
            pairs << field;
            placed = true;
        }
    }
    if (!placed) {
        pairs << field;
    }
    url.setQuery(QString::fromLatin1(pairs.join('&')));
    return url;
}

// The first offset of "bytes first-last/total"; nullopt when it is not that.
std::optional<std::int64_t> contentRangeStart(const QByteArray& value) {
    const QByteArray text = value.trimmed();
    if (text.size() < 6 || !equalsIgnoringCase(text.first(6), "bytes ")) {
        return std::nullopt;
    }
    const QByteArray range = text.sliced(6).trimmed();
    const qsizetype dash = range.indexOf('-');
    const QByteArray first = range.first(std::max<qsizetype>(dash, 0));
    if (first.isEmpty() ||
        !std::all_of(first.begin(), first.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    bool ok = false;
    const qlonglong start = first.toLongLong(&ok);
    return ok ? std::optional<std::int64_t>(start) : std::nullopt;
}

HttpResponse responseOf(const AudioStreamAnswer& answer) {
    HttpResponse response;
    static_cast<HttpResponseHead&>(response) = answer.stream.head();
    response.request = answer.request;
    return response;
}

void validateAnswer(const AudioStreamClient::Shared& client, const AudioStreamAnswer& answer,
                    int statusCode) {
    const QUrl& url = answer.request.url;
    const bool rateLimitPage =
        url.host().endsWith(QLatin1Char('.') + client.config.rateLimitDomain) &&
        url.path().startsWith(QLatin1String("/sorry/"));
    if (rateLimitPage || statusCode == 429) {
        throw RequestLimitExceededException::httpRequest(responseOf(answer));
    }
    if (statusCode >= 500) {
        throw TransientFailureException::httpRequest(responseOf(answer));
    }
    if (statusCode >= 400) {
        throw FatalFailureException::httpRequest(responseOf(answer));
    }
}

Task<AudioStreamAnswer> sendRequest(std::shared_ptr<const AudioStreamClient::Shared> client,
                                    HttpRequest request) {
    for (const auto& [name, value] : AudioStreamClient::defaultHeaders()) {
        if (!request.headers.contains(name)) {
            request.headers.add(name, value);
        }
    }
    HttpStream stream = co_await client->http->open(request);
    co_return AudioStreamAnswer{std::move(request), std::move(stream)};
}

// The request for bytes count to end - 1 (one per attempt).
HttpRequest rangeRequest(State& s) {
    const QByteArray range = QByteArray::number(s.count) + '-' + QByteArray::number(s.end - 1);
    if (rangeInHeader(s.address)) {
        return HttpRequest::get(s.address, {{"Range", "bytes=" + range}});
    }
    s.address = withRangeParameter(s.address, range);
    return HttpRequest::get(s.address);
}

// The offset of the first byte of an accepted answer, read from what the
// answer says of itself. Throws when it cannot be placed.
std::int64_t answerStart(const State& s, const AudioStreamAnswer& answer) {
    const HttpResponseHead& head = answer.stream.head();
    if (head.status == 206) {
        if (const auto start = contentRangeStart(head.headers.value("Content-Range"))) {
            return *start;
        }
        throw YoutubeUnspoolException(
            QStringLiteral("The media host sent a partial answer without a valid Content-Range."));
    }
    if (rangeInHeader(answer.request.url)) {
        return 0;  // the Range was not honoured: this is the whole body
    }
    // The range went in the query: the host answers with exactly the range.
    const std::int64_t expected = s.end - s.count;
    bool known = false;
    const qlonglong length = head.headers.value("Content-Length").toLongLong(&known);
    if (!known || head.headers.contains("Content-Encoding") || length == expected || s.count == 0) {
        return s.count;
    }
    throw YoutubeUnspoolException(
        QStringLiteral("The media host answered %1 bytes where bytes %2 to %3 were asked for.")
            .arg(length)
            .arg(s.count)
            .arg(s.end - 1));
}

Task<> pauseBeforeAgain(const State& s) { return s.client->config.pause(kRetryPause); }

// Thrown into retry() once the stream is cancelled: not an expected failure,
// so it ends the retries at once.
struct StreamCancelled {};

// Opens the answer for the rest of the stream into `s.body`. Leaves no body
// after a 4xx answer that is to be asked again, or once the stream has ended.
Task<> openBody(std::shared_ptr<State> s) {
    auto client = s->client;
    // Built before the co_await: GCC 12 destroys a temporary argument of a
    // coroutine called inside a co_await expression twice.
    const auto attempt = [client, s] {
        if (s->cancelled) {
            throw StreamCancelled{};
        }
        return sendRequest(client, rangeRequest(*s));
    };
    Task<AudioStreamAnswer> request = detail::retryAudioStream(client->config.pause, attempt);
    AudioStreamAnswer answer = co_await std::move(request);
    if (s->cancelled) {
        co_return;  // the answer closes unread
    }
    std::exception_ptr fatal;
    try {
        validateAnswer(*client, answer, answer.status());
    } catch (const FatalFailureException&) {
        fatal = std::current_exception();
    }
    if (fatal) {
        if (++s->fatalAnswers > kAudioStreamFatalReRequests) {
            s->failure = fatal;
        } else {
            co_await pauseBeforeAgain(*s);
        }
        co_return;
    }
    const std::int64_t start = answerStart(*s, answer);
    if (start > s->count) {
        throw YoutubeUnspoolException(
            QStringLiteral("The media host answered from byte %1 where byte %2 was asked for.")
                .arg(start)
                .arg(s->count));
    }
    s->skip = s->count - start;
    s->bodyDelivered = false;
    s->body.emplace(std::move(answer.stream));
}

// After a failure of the loop: ends the stream with it, or pauses and lets
// the loop start again from the current position.
Task<> recover(std::shared_ptr<State> s, std::exception_ptr failure) {
    if (isProgramError(failure) || s->errorCount >= kAudioStreamRestarts) {
        s->failure = failure;
        co_return;
    }
    co_await pauseBeforeAgain(*s);
    ++s->errorCount;
}

// Drops what lies outside [count, end) from a piece of the body.
QByteArray clampPiece(State& s, QByteArray piece) {
    if (s.skip > 0) {
        const qsizetype dropped = qsizetype(std::min<std::int64_t>(s.skip, piece.size()));
        piece.remove(0, dropped);
        s.skip -= dropped;
    }
    const std::int64_t remaining = s.end - s.count;
    if (piece.size() > remaining) {
        piece.truncate(qsizetype(remaining));
    }
    return piece;
}

struct ReadingFlag {
    State& state;
    explicit ReadingFlag(State& s) : state(s) { state.reading = true; }
    ~ReadingFlag() { state.reading = false; }
    ReadingFlag(const ReadingFlag&) = delete;
    ReadingFlag& operator=(const ReadingFlag&) = delete;
};

Task<std::optional<QByteArray>> readNext(std::shared_ptr<State> s) {
    const ReadingFlag flag(*s);
    for (;;) {
        if (s->cancelled || s->complete) {
            co_return std::nullopt;
        }
        if (s->failure) {
            std::rethrow_exception(s->failure);
        }
        std::exception_ptr failure;
        if (!s->body) {
            if (s->count >= s->end) {
                s->complete = true;
                continue;
            }
            try {
                Task<> opening = openBody(s);
                co_await std::move(opening);
            } catch (...) {
                failure = std::current_exception();
            }
        } else {
            std::optional<QByteArray> piece;
            bool ended = false;
            try {
                piece = co_await s->body->next();
                ended = !piece;
            } catch (const HttpError&) {
                ended = true;  // a break or a stall ends the body like its end does
            }
            if (s->cancelled) {
                co_return std::nullopt;
            }
            if (!ended) {
                QByteArray bytes = clampPiece(*s, std::move(*piece));
                if (bytes.isEmpty()) {
                    continue;
                }
                s->count += bytes.size();
                s->bodyDelivered = true;
                s->fatalAnswers = 0;
                if (s->count >= s->end) {
                    s->body.reset();  // whatever else the host sends is not ours
                }
                co_return bytes;
            }
            s->body.reset();
            if (s->bodyDelivered) {
                s->errorCount = 0;
                continue;  // ended early: ask for the rest
            }
            failure = std::make_exception_ptr(YoutubeUnspoolException(
                QStringLiteral("The media host ended an answer without sending any byte from %1.")
                    .arg(s->count)));
        }
        if (s->cancelled) {
            co_return std::nullopt;
        }
        if (failure) {
            Task<> recovering = recover(s, failure);
            co_await std::move(recovering);
        }
    }
}

}  // namespace

int audioStreamRetryCost(std::exception_ptr failure) {
    // The video-level failures that stream resolution never retries cannot
    // come from a ranged GET; here they are failures like any other.
    const int cost = retryCost(failure);
    return cost == 5 ? 1 : cost;
}

namespace detail {

void chargeAudioStreamFailure(std::exception_ptr failure, int& budget) {
    const int cost = audioStreamRetryCost(failure);
    if (cost == 0) {
        std::rethrow_exception(failure);
    }
    budget -= cost;
    if (budget <= 0) {
        std::rethrow_exception(failure);
    }
}

}  // namespace detail

// ---- AudioByteStream ---------------------------------------------------------

AudioByteStream::AudioByteStream(std::shared_ptr<State> state) : state_(std::move(state)) {}

AudioByteStream& AudioByteStream::operator=(AudioByteStream&& other) noexcept {
    if (this != &other) {
        cancel();
        state_ = std::move(other.state_);
    }
    return *this;
}

AudioByteStream::~AudioByteStream() { cancel(); }

Task<std::optional<QByteArray>> AudioByteStream::next() {
    if (!state_) {
        throw ProgramError(QStringLiteral("AudioByteStream::next() on a moved-from stream"));
    }
    if (state_->reading) {
        throw ProgramError(
            QStringLiteral("AudioByteStream::next() while another read is in flight"));
    }
    return readNext(state_);
}

void AudioByteStream::cancel() noexcept {
    if (!state_ || state_->cancelled) {
        return;
    }
    state_->cancelled = true;
    // A read in flight on the body resumes with HttpError(Aborted) and sees
    // the flag.
    state_->body.reset();
}

std::int64_t AudioByteStream::position() const noexcept { return state_ ? state_->count : 0; }

std::int64_t AudioByteStream::end() const noexcept { return state_ ? state_->end : 0; }

// ---- AudioStreamClient -------------------------------------------------------

const HttpHeaders& AudioStreamClient::defaultHeaders() {
    static const HttpHeaders headers{
        {"user-agent",
         "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
         "Chrome/93.0.4577.63 Safari/537.36"},
        {"cookie", "QNHWBHC=ZVX+mv"},
        {"accept",
         "text/html,application/xhtml+xml,application/xml;q=0.9,image/avif,image/webp,image/apng,*/"
         "*;q=0.8,application/signed-exchange;v=b3;q=0.9"},
        {"accept-language", "en-US,en;q=0.9"},
        {"sec-fetch-dest", "document"},
        {"sec-fetch-mode", "navigate"},
        {"sec-fetch-site", "none"},
        {"sec-fetch-user", "?1"},
        {"sec-gpc", "1"},
        {"upgrade-insecure-requests", "1"},
    };
    return headers;
}

AudioStreamClient::AudioStreamClient(std::shared_ptr<HttpClient> httpClient, UnspoolConfig config) {
    if (!httpClient) {
        throw ProgramError(QStringLiteral("AudioStreamClient needs an HTTP client"));
    }
    shared_ = std::make_shared<const Shared>(Shared{std::move(httpClient), std::move(config)});
}

AudioByteStream AudioStreamClient::getAudioStream(std::shared_ptr<const AudioOnlyStreamInfo> stream,
                                                  std::int64_t end) const {
    return getStream(std::move(stream), end, 0);
}

AudioByteStream AudioStreamClient::getStream(std::shared_ptr<const AudioOnlyStreamInfo> stream,
                                             std::int64_t end, std::int64_t start,
                                             int errorCount) const {
    if (!stream) {
        throw ProgramError(QStringLiteral("AudioStreamClient::getStream() needs a stream"));
    }
    if (start < 0 || end < 0 || errorCount < 0 || errorCount > kAudioStreamRestarts) {
        throw ProgramError(QStringLiteral("AudioStreamClient::getStream(): invalid range %1 to %2 "
                                          "or error count %3")
                               .arg(start)
                               .arg(end)
                               .arg(errorCount));
    }
    auto state = std::make_shared<AudioByteStream::State>();
    state->client = shared_;
    state->address = stream->url();
    state->end = end;
    state->count = start;
    state->errorCount = errorCount;
    return AudioByteStream(std::move(state));
}

const UnspoolConfig::Pause& AudioStreamClient::pause() const noexcept {
    return shared_->config.pause;
}

Task<AudioStreamAnswer> AudioStreamClient::send(HttpRequest request) const {
    return sendRequest(shared_, std::move(request));
}

void AudioStreamClient::validateResponse(const AudioStreamAnswer& answer, int statusCode) const {
    validateAnswer(*shared_, answer, statusCode);
}

}  // namespace tunora::unspool
