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
// does not count: back-pressure is not a stall. A peer that keeps sending a
// byte now and then never stalls; readHead() can bound a head as a whole,
// and setReadDeadline() every read until it is lifted (a body, say).
//
// Half-close: a peer may end its side of the stream and still wait for an
// answer. QTcpSocket cannot do that: reading the end of the stream, it closes
// its descriptor, and unsent bytes with it. A connection told to
// keepWritableAfterPeerCloses() holds a second descriptor of the socket and
// a copy of what Qt has not sent yet, and from the peer's end on writes
// through that descriptor itself, until close(). A peer that closed entirely
// looks the same until a write is refused; the connection fails then.

#include "platform/http/http_error.h"
#include "platform/http/http_wire.h"

#include <QAbstractSocket>
#include <QByteArray>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QSocketNotifier>
#include <QTimer>

#include <chrono>
#include <coroutine>
#include <deque>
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
    // See "Half-close" above; for a server's connections, called once at the
    // start. Throws HttpError(Network) when the descriptor cannot be had.
    void keepWritableAfterPeerCloses();

    // Client side: connects (and, with `tls`, completes the handshake).
    QCoro::Task<> connectToHost(QString host, quint16 port, bool tls);

    // Bytes read from the socket and not yet consumed; parsers take from the front.
    QByteArray& input() noexcept { return input_; }
    // Appends 1..max bytes to input(); false when the peer has ended the stream.
    QCoro::Task<bool> readMore(qint64 max);
    // Takes 1..max bytes, from input() first; empty when the stream has ended.
    QCoro::Task<QByteArray> readSome(qint64 max);
    // From now on readMore() and readSome() throw HttpError(TimedOut) once
    // they would wait past `limit` from now, however steadily bytes trickle
    // in. The connection is not failed by that, so it can still answer. Zero
    // or less lifts the deadline.
    void setReadDeadline(std::chrono::milliseconds limit);
    // Ends the read under way and every later one as if its deadline had
    // passed (readHead() gives TimedOut, the others throw HttpError(TimedOut)),
    // until closeLingering(): for a server that closes the connection to make
    // room, and still answers it.
    void cutReads();
    // Every byte read off the socket so far.
    qint64 bytesReceived() const noexcept { return received_; }

    // The next message head (start line to blank line), at most
    // wire::kMaxHeadBytes. Empty lines before it are skipped. `plausible`
    // judges an incomplete head (wire::couldStartRequest, …): Malformed as
    // soon as it says no. With a `limit`, a head still incomplete `limit`
    // after its first byte (empty lines before it count) is TimedOut, however
    // steadily it trickles in; the connection stays usable to answer that.
    enum class HeadStatus { Complete, End, TooLarge, Truncated, Malformed, TimedOut };
    struct Head {
        HeadStatus status;
        QByteArray bytes;
    };
    QCoro::Task<Head> readHead(bool (*plausible)(QByteArrayView partial) noexcept,
                               std::chrono::milliseconds limit = {});

    // Queues bytes to send and returns once no more than the bound wait unsent.
    QCoro::Task<> write(QByteArray bytes);
    // Sends what is queued, then closes.
    QCoro::Task<> close();
    // Sends what is queued and ends our side, then reads and drops what the
    // peer still sends until it closes its side or `grace` passes, then
    // closes. For an answer that refuses a request the peer may still be
    // sending: closing with unread bytes resets the connection, and the reset
    // can destroy the answer before the peer reads it.
    QCoro::Task<> closeLingering(std::chrono::milliseconds grace);
    // Completes when the peer closes (its side, at least); what it sends
    // meanwhile is dropped.
    QCoro::Task<> untilClosed();
    // Completes after `duration` (this is not a stall); throws if the connection fails meanwhile.
    QCoro::Task<> sleep(std::chrono::milliseconds duration);

    // Fails the connection: the socket is aborted, and the current wait and
    // every later one throw HttpError(kind). A waiting coroutine resumes on
    // the next turn of the event loop, or at once through resumeWaiter().
    void fail(HttpError::Kind kind, const QString& message);
    void resumeWaiter();
    bool failed() const noexcept { return failure_.has_value(); }
    // Neither failed nor closed; a peer that only ended its side leaves a
    // connection kept writable open.
    bool isOpen() const noexcept { return !failed() && writable(); }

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

    enum class Fill { Data, End, Late };

    void wake();
    void onTimer();
    void onSocketError(QAbstractSocket::SocketError error);
    void throwIfFailed() const;
    // The peer may still send (Qt's socket is connected).
    bool connected() const noexcept;
    // Bytes can still go out: Qt's socket is connected, or the tail is open.
    bool writable() const noexcept { return tailOpen_ || connected(); }
    void noteActivity() noexcept { lastActivity_ = clock_.elapsed(); }
    void noteBuffered() noexcept;
    qint64 queued() const noexcept;
    // Appends 1..max bytes to input_ (Data), or tells that the stream has
    // ended (End) or that `deadline` or the read deadline (on clock_,
    // negative: none) has passed.
    QCoro::Task<Fill> fill(qint64 max, qint64 deadline);
    // Arms the wake timer for `deadline` (on clock_, negative: none) before
    // a wait; false when it has passed.
    bool wakeBy(qint64 deadline);
    HttpError lateError() const;

    // Half-close: the copy of what Qt holds unsent, trimmed to bytesToWrite().
    void keepUnsent(const QByteArray& bytes);
    void trimUnsent();
    void startTail();
    void flushTail();
    void closeTail() noexcept;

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

    // Half-close (see above): the second descriptor, -1 when there is none;
    // whether writing goes through it; what waits to go out through it.
    int tailFd_ = -1;
    bool tailOpen_ = false;
    QByteArray tailOut_;
    qsizetype tailSent_ = 0;  // of tailOut_
    std::unique_ptr<QSocketNotifier> tailNotifier_;
    std::deque<QByteArray> unsent_;
    qint64 unsentBytes_ = 0;

    QElapsedTimer clock_;
    QTimer idleTimer_;
    // Wakes the waiter at a time of its choosing: sleep(), a head's deadline.
    QTimer wakeTimer_;
    qint64 lastActivity_ = 0;
    qint64 readDeadline_ = -1;  // on clock_; negative: none
    bool readsCut_ = false;
    qint64 received_ = 0;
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
