#include "platform/audio/byte_range_bridge.h"

#include "platform/audio/audio_error.h"
#include "platform/core/log.h"
#include "platform/http/http_error.h"

#include <QRegularExpression>
#include <QScopeGuard>

#include <coroutine>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

namespace tunora {
namespace {

const Logger& logger() {
    static const Logger log("AudioPlayer.Bridge");
    return log;
}

// The decoder's Range: a single "bytes=a-" or "bytes=a-b". Anything else
// (no Range, a suffix range, several ranges) asks for the whole body, as
// HTTP lets a server that ignores the header answer.
struct DecoderRange {
    qint64 first = 0;
    std::optional<qint64> last;  // inclusive
};

std::optional<DecoderRange> decoderRange(const QByteArray& header) {
    static const QRegularExpression pattern(
        QStringLiteral(R"(^\s*bytes\s*=\s*(\d{1,18})\s*-\s*(\d{0,18})\s*\z)"));
    const auto match = pattern.match(QString::fromLatin1(header));
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    DecoderRange range;
    range.first = match.captured(1).toLongLong();
    if (!match.captured(2).isEmpty()) {
        range.last = match.captured(2).toLongLong();
        if (*range.last < range.first) {
            return std::nullopt;
        }
    }
    return range;
}

// The first range being asked for, and the prepare() calls waiting for it.
struct Preparation {
    bool done = false;
    std::vector<std::coroutine_handle<>> waiters;

    void finish() {
        done = true;
        for (std::coroutine_handle<> waiter : std::exchange(waiters, {})) {
            postToLoop([waiter] { waiter.resume(); });
        }
    }

    // By plain pointer: the shared state outlives its waiters' suspensions.
    struct Awaiter {
        Preparation* state;
        bool await_ready() const noexcept { return state->done; }
        void await_suspend(std::coroutine_handle<> handle) { state->waiters.push_back(handle); }
        void await_resume() const noexcept {}
    };
};

}  // namespace

struct ByteRangeBridge::Entry {
    std::shared_ptr<ByteRangeSource> source;
    // The answer prepare() got for [0, open), waiting for the decoder.
    std::optional<std::variant<ByteRangeResponse, std::exception_ptr>> prepared;
    std::shared_ptr<Preparation> preparing;
    // Decoder requests waiting for the source's first answer, and whether one
    // has had it: libmpv opens an entry ahead of its turn (playlist
    // prefetch) and then plays what it opened, so a preparation after that
    // would fetch the stream a second time for nothing.
    int asking = 0;
    bool answered = false;
    QString lastFailure;
};

ByteRangeBridge::ByteRangeBridge()
    : server_([] {
          HttpServer::Options options;
          // libmpv stops reading while its cache is full (a long pause); that
          // must not cost it the connection.
          options.idleTimeout = std::chrono::hours(24);
          return options;
      }()) {
    server_.setFallback(
        [this](const HttpServerRequest& request, HttpResponder& responder) -> Task<> {
            auto entry = find(request.path);
            if (!entry) {
                return responder.send(404, {}, QByteArrayLiteral("404 Not Found"));
            }
            return serve(std::move(entry), request, responder);
        });
    server_.listen();
}

ByteRangeBridge::~ByteRangeBridge() = default;

QUrl ByteRangeBridge::add(std::shared_ptr<ByteRangeSource> source) {
    const QString path = QStringLiteral("/range/%1").arg(nextId_++);
    auto entry = std::make_shared<Entry>();
    entry->source = std::move(source);
    entries_.insert(path, std::move(entry));
    return server_.url(path);
}

void ByteRangeBridge::remove(const QUrl& url) { entries_.remove(url.path()); }

bool ByteRangeBridge::serves(const QUrl& url) const {
    return url.host() == server_.baseUrl().host() && url.port() == server_.baseUrl().port() &&
           entries_.contains(url.path());
}

std::shared_ptr<ByteRangeBridge::Entry> ByteRangeBridge::find(const QString& path) const {
    return entries_.value(path);
}

QString ByteRangeBridge::lastFailure(const QUrl& url) const {
    const auto entry = entries_.value(url.path());
    return entry ? entry->lastFailure : QString();
}

Task<> ByteRangeBridge::prepare(QUrl url) {
    auto entry = find(url.path());
    if (!entry) {
        co_return;
    }
    if (const std::shared_ptr<Preparation> running = entry->preparing) {
        co_await Preparation::Awaiter{running.get()};
        co_return;
    }
    if (entry->prepared || entry->answered || entry->asking > 0) {
        co_return;
    }
    const auto preparation = std::make_shared<Preparation>();
    entry->preparing = preparation;
    auto source = entry->source;
    try {
        ByteRangeResponse response = co_await source->request(qint64(0), std::nullopt);
        entry->prepared.emplace(std::move(response));
    } catch (...) {
        entry->prepared.emplace(std::current_exception());
    }
    entry->preparing.reset();
    preparation->finish();
}

Task<> ByteRangeBridge::serve(std::shared_ptr<Entry> entry, const HttpServerRequest& request,
                              HttpResponder& responder) {
    const std::optional<DecoderRange> asked = decoderRange(request.headers.value("Range"));
    const std::optional<qint64> start = asked ? std::optional<qint64>(asked->first) : std::nullopt;
    std::optional<qint64> end;
    if (asked && asked->last) {
        end = *asked->last + 1;
    }

    // The first answer: the prepared one when it is the range asked for.
    ByteRangeResponse response;
    std::exception_ptr failure;
    std::optional<qint64> unsatisfiable;
    auto prepared = std::exchange(entry->prepared, std::nullopt);
    const bool fromStart = (!start || *start == 0) && !end;
    try {
        if (prepared && fromStart) {
            if (auto* error = std::get_if<std::exception_ptr>(&*prepared)) {
                std::rethrow_exception(*error);
            }
            response = std::move(std::get<ByteRangeResponse>(*prepared));
        } else {
            prepared.reset();
            auto source = entry->source;
            ++entry->asking;
            const auto answeredOrFailed = qScopeGuard([&entry] { --entry->asking; });
            response = co_await source->request(start, end);
        }
        entry->answered = true;
    } catch (const RangeNotSatisfiableError& e) {
        unsatisfiable = e.totalLength();
    } catch (...) {
        failure = std::current_exception();
    }
    if (unsatisfiable) {
        HttpHeaders headers;
        headers.add("Content-Range", "bytes */" + QByteArray::number(*unsatisfiable));
        co_await responder.send(416, std::move(headers));
        co_return;
    }
    if (failure) {
        const QString message = describeException(failure);
        entry->lastFailure = message;
        logger().warning(QStringLiteral("Range request failed: ") + message);
        co_await responder.send(500, {}, message.toUtf8());
        co_return;
    }

    // How far the answer goes: to the end asked, else to the end of the
    // source, else as far as the source's first answer goes.
    const qint64 offset = response.offset;
    std::optional<qint64> total = response.sourceLength;
    std::optional<qint64> stop;  // exclusive
    if (end) {
        stop = total ? std::min(*end, *total) : *end;
        if (response.contentLength) {
            stop = std::min(*stop, offset + *response.contentLength);
        }
    } else if (total) {
        stop = *total;
    } else if (response.contentLength) {
        stop = offset + *response.contentLength;
    }

    HttpHeaders headers;
    if (!response.contentType.isEmpty()) {
        headers.add("Content-Type", response.contentType.toUtf8());
    }
    if (response.rangeRequestsSupported) {
        headers.add("Accept-Ranges", "bytes");
    }
    int status = 200;
    if (start && stop) {
        status = 206;
        const QByteArray totalText = total ? QByteArray::number(*total) : QByteArrayLiteral("*");
        headers.add("Content-Range", "bytes " + QByteArray::number(offset) + '-' +
                                         QByteArray::number(*stop - 1) + '/' + totalText);
    }
    std::optional<qint64> length;
    if (stop) {
        length = *stop - offset;
    }

    try {
        co_await responder.start(status, std::move(headers), length);
        if (request.method == "HEAD") {
            co_await responder.finish();
            co_return;
        }
        qint64 position = offset;
        ByteSource stream = std::move(response.stream);
        qint64 answerEnd = response.contentLength ? offset + *response.contentLength : -1;
        for (;;) {
            std::optional<QByteArray> piece = co_await stream();
            if (!piece) {
                if (!stop || position >= *stop) {
                    break;
                }
                if (answerEnd >= 0 && position < answerEnd) {
                    throw AudioError(QStringLiteral("The source ended before its promised length"));
                }
                // The source answered part of the way: ask for the rest.
                stream = {};
                auto source = entry->source;
                ByteRangeResponse next = co_await source->request(position, end);
                if (next.offset != position || (next.contentLength && *next.contentLength <= 0)) {
                    throw AudioError(
                        QStringLiteral("The source could not continue at %1").arg(position));
                }
                answerEnd = next.contentLength ? position + *next.contentLength : -1;
                stream = std::move(next.stream);
                continue;
            }
            if (piece->isEmpty()) {
                continue;
            }
            if (stop && position + piece->size() > *stop) {
                piece->truncate(*stop - position);
            }
            position += piece->size();
            co_await responder.write(std::move(*piece));
            if (stop && position >= *stop) {
                break;
            }
        }
        co_await responder.finish();
    } catch (const HttpError&) {
        // The decoder went away (or the bridge is closing); leaving drops the
        // source's stream and its transfer with it.
    } catch (...) {
        const QString message = describeException(std::current_exception());
        entry->lastFailure = message;
        logger().warning(QStringLiteral("Range body failed: ") + message);
        throw;  // the server cuts the connection, so the decoder sees a cut body
    }
}

}  // namespace tunora
