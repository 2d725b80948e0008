#pragma once

// The socket side of HTTP/1.1, shared by the client and the server: buffered
// reading with a bound, writing with back-pressure, and the transfer time-out.
//
// Waiting: a coroutine suspends on the connection until the socket reports
// something (bytes arrived or were sent, the state changed, an error) or the
// time-out passes, then checks its condition again. Socket signals never
// resume a coroutine directly: they post the resumption to the event loop, so
// a coroutine that ends the connection never destroys a socket inside its own
// signal. At most one coroutine waits on a connection at a time.
//
// Time-out: while a coroutine waits for the network, the connection fails with
// HttpError(TimedOut) once no byte has moved for the time-out. Time spent
// outside a wait (a consumer that does not pull, a handler that computes)
// does not count: back-pressure is not a stall.

#include "platform/http/http_error.h"
#include "platform/http/http_wire.h"

#include <QAbstractSocket>
#include <QByteArray>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QTimer>

#include <chrono>
#include <coroutine>
#include <memory>
#include <optional>

namespace tunora {

class Logger;

// How much of a body the client and the server read from a connection at once.
inline constexpr qint64 kBodyChunkBytes = 256 * 1024;

// The logger of the HTTP client and server.
const Logger& httpLog();

class HttpConnection {
  public:
    // `host` is what HttpError::host() reports; `peer` names the other side in
    // messages ("music.example.com", "127.0.0.1:5123"). A time-out of zero or
    // less disables it.
    HttpConnection(std::unique_ptr<QAbstractSocket> socket, QString host, QString peer,
                   std::chrono::milliseconds timeout);
    ~HttpConnection();
    HttpConnection(const HttpConnection&) = delete;
    HttpConnection& operator=(const HttpConnection&) = delete;

    const QString& peer() const noexcept { return peer_; }
    // What the connection is doing, for messages: "waiting for the response head".
    void setActivity(const char* activity) noexcept { activity_ = activity; }
    // Bounds the unsent bytes write() leaves queued before it waits.
    void setMaxQueued(qint64 bytes) noexcept { maxQueued_ = bytes; }

    // Client side: connects (and, with `tls`, completes the handshake).
    QCoro::Task<> connectToHost(QString host, quint16 port, bool tls);

    // Bytes read from the socket and not yet consumed; parsers take from the front.
    QByteArray& input() noexcept { return input_; }
    // Appends 1..max bytes to input(); false when the peer has ended the stream.
    QCoro::Task<bool> readMore(qint64 max);
    // Takes 1..max bytes, from input() first; empty when the stream has ended.
    QCoro::Task<QByteArray> readSome(qint64 max);

    // The next message head (start line to blank line), at most
    // wire::kMaxHeadBytes. Empty lines before it are skipped. `plausible`
    // judges an incomplete head (wire::couldStartRequest, …): Malformed as
    // soon as it says no.
    enum class HeadStatus { Complete, End, TooLarge, Truncated, Malformed };
    struct Head {
        HeadStatus status;
        QByteArray bytes;
    };
    QCoro::Task<Head> readHead(bool (*plausible)(QByteArrayView partial) noexcept);

    // Queues bytes to send and returns once no more than the bound wait unsent.
    QCoro::Task<> write(QByteArray bytes);
    // Sends what is queued, then closes.
    QCoro::Task<> close();
    // Completes when the peer closes; what it sends meanwhile is dropped.
    QCoro::Task<> untilClosed();
    // Completes after `duration` (this is not a stall); throws if the connection fails meanwhile.
    QCoro::Task<> sleep(std::chrono::milliseconds duration);

    // Fails the connection: the socket is aborted, and the current wait and
    // every later one throw HttpError(kind). A waiting coroutine resumes on
    // the next turn of the event loop, or at once through resumeWaiter().
    void fail(HttpError::Kind kind, const QString& message);
    void resumeWaiter();
    bool failed() const noexcept { return failure_.has_value(); }
    // Neither failed nor closed by the peer.
    bool isOpen() const noexcept { return !failed() && connected(); }

    // HttpError(ConnectionClosed) naming the peer, what was going on and `detail`.
    HttpError closedError(const QString& detail = {}) const;
    HttpError error(HttpError::Kind kind, const QString& message) const;

    // The most bytes held at once: received and unconsumed (ours and the
    // socket's read buffer), and queued unsent.
    qint64 peakBuffered() const noexcept { return peakBuffered_; }
    qint64 peakQueued() const noexcept { return peakQueued_; }

  private:
    struct Waker {
        std::coroutine_handle<> handle;
        bool posted = false;
    };
    struct Wait;

    void wake();
    void onTimer();
    void onSocketError(QAbstractSocket::SocketError error);
    void throwIfFailed() const;
    bool connected() const noexcept;
    void noteActivity() noexcept { lastActivity_ = clock_.elapsed(); }
    void noteBuffered() noexcept;

    std::unique_ptr<QAbstractSocket> socket_;
    QString host_;
    QString peer_;
    const char* activity_ = "connecting";
    qint64 timeoutMs_;
    qint64 maxQueued_ = 1024 * 1024;
    QByteArray input_;
    std::shared_ptr<Waker> waker_ = std::make_shared<Waker>();
    std::optional<HttpError> failure_;
    bool tls_ = false;
    bool established_ = false;
    QString tlsErrors_;

    QElapsedTimer clock_;
    QTimer idleTimer_;
    QTimer sleepTimer_;
    qint64 lastActivity_ = 0;
    qint64 waitStart_ = 0;
    bool transferWait_ = false;

    qint64 peakBuffered_ = 0;
    qint64 peakQueued_ = 0;
};

// Reads one message body off a connection by its framing.
class HttpBodyReader {
  public:
    HttpBodyReader() = default;
    explicit HttpBodyReader(wire::BodyFraming framing) : framing_(framing) {}

    // The next 1..max bytes of the body; nullopt at its end. Throws
    // HttpError(ConnectionClosed) when the stream ends before the body does
    // (short of Content-Length, or before the last chunk), and
    // HttpError(Malformed) for broken chunk framing.
    QCoro::Task<std::optional<QByteArray>> next(HttpConnection& connection, qint64 max);

    bool atEnd() const noexcept { return done_; }
    const wire::BodyFraming& framing() const noexcept { return framing_; }

  private:
    wire::BodyFraming framing_;
    wire::ChunkedDecoder chunked_;
    qint64 received_ = 0;
    bool done_ = false;
};

}  // namespace tunora
