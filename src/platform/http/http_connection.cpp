/*
 * Turns Qt's signal-driven sockets into coroutine reads, writes and waits for HTTP/1.1. The
 * waiting methods share one pattern: check the condition, suspend in Wait, and check again once a
 * signal or timer has called wake(). wake() posts the resumption through the shared Waker, and a
 * failure stored in failure_ is thrown as the coroutine resumes. Received bytes go to readHead(),
 * readSome() or HttpBodyReader, with input_ holding what was read but not yet consumed. When the
 * peer ends its side, onSocketError() moves writing to the tail descriptor, provided
 * keepWritableAfterPeerCloses() was called before.
 */
#include "platform/http/http_connection.h"

#include "platform/core/log.h"

#include "platform/async/task.h"

#include <QSslSocket>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>

namespace tunora {

const Logger& httpLog() {
    static const Logger log("platform.http");
    return log;
}

// Suspends unconditionally, so callers test their condition first and again afterwards: a wake
// says only that something happened, not that the awaited thing did.
struct HttpConnection::Wait {
    HttpConnection& connection;
    bool transfer = true;  // a wait for the network, which the time-out guards

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle) {
        HttpConnection& c = connection;
        // There is a single slot for the handle; a second coroutine waiting here would overwrite
        // the first, which would then never be resumed.
        c.waker_->handle = handle;
        c.transferWait_ = transfer;
        if (transfer && c.timeoutMs_ > 0) {
            c.waitStart_ = c.clock_.elapsed();
            // A running timer is left alone. onTimer() works out the true idle time and re-arms
            // for the remainder, so frequent short waits do not restart the timer.
            if (!c.idleTimer_.isActive()) {
                c.idleTimer_.start(int(c.timeoutMs_));
            }
        }
    }
    // Throws in the resumed coroutine, which is how a failure set by a signal or timer reaches the
    // caller.
    void await_resume() const { connection.throwIfFailed(); }
};

HttpConnection::HttpConnection(std::unique_ptr<QAbstractSocket> socket, QString host, QString peer,
                               std::chrono::milliseconds timeout)
    : socket_(std::move(socket)),
      host_(std::move(host)),
      peer_(std::move(peer)),
      timeoutMs_(timeout.count()) {
    clock_.start();
    idleTimer_.setSingleShot(true);
    wakeTimer_.setSingleShot(true);
    QObject::connect(&idleTimer_, &QTimer::timeout, [this] { onTimer(); });
    QObject::connect(&wakeTimer_, &QTimer::timeout, [this] { wake(); });

    QAbstractSocket* s = socket_.get();
    // Reading stops when this fills; readMore()/readSome() drain it on demand,
    // which is what carries back-pressure to the peer.
    s->setReadBufferSize(256 * 1024);
    QObject::connect(s, &QIODevice::readyRead, s, [this] {
        noteActivity();
        wake();
    });
    QObject::connect(s, &QIODevice::bytesWritten, s, [this] {
        noteActivity();
        // Qt now holds fewer unsent bytes, so the copies kept for the half-close can shrink too.
        trimUnsent();
        wake();
    });
    QObject::connect(s, &QAbstractSocket::connected, s, [this] {
        noteActivity();
        // With TLS the TCP connection alone is not enough; the encrypted signal below sets the
        // flag once the handshake is complete.
        established_ = !tls_;
        wake();
    });
    QObject::connect(s, &QAbstractSocket::disconnected, s, [this] { wake(); });
    QObject::connect(s, &QAbstractSocket::errorOccurred, s,
                     [this](QAbstractSocket::SocketError e) { onSocketError(e); });
    if (auto* ssl = qobject_cast<QSslSocket*>(s)) {
        QObject::connect(ssl, &QSslSocket::encrypted, ssl, [this] {
            noteActivity();
            established_ = true;
            wake();
        });
        // Only collects the texts. The errors are not ignored, so the handshake fails and
        // onSocketError() puts these texts in its message.
        QObject::connect(ssl, &QSslSocket::sslErrors, ssl, [this](const QList<QSslError>& errors) {
            QStringList texts;
            for (const QSslError& e : errors) {
                texts.append(e.errorString());
            }
            tlsErrors_ = texts.join(QStringLiteral("; "));
        });
    }
    // A socket handed over already connected, as a server's is, emits no further connected signal.
    established_ = s->state() == QAbstractSocket::ConnectedState;
}

HttpConnection::~HttpConnection() {
    // No signal of the socket is being emitted now (they only post), so the
    // socket can go at once.
    socket_->disconnect();
    // Comes after disconnect() because abort() emits signals synchronously, and their handlers use
    // this object.
    socket_->abort();
    closeTail();
}

void HttpConnection::keepWritableAfterPeerCloses() {
    if (tailFd_ >= 0) {
        return;
    }
    const qintptr fd = socket_->socketDescriptor();
    // The duplicate refers to the same open socket, so the TCP connection outlives Qt closing its
    // own descriptor. CLOEXEC keeps it from leaking into programs started by this process.
    tailFd_ = fd < 0 ? -1 : ::fcntl(int(fd), F_DUPFD_CLOEXEC, 0);
    if (tailFd_ < 0) {
        throw error(HttpError::Kind::Network,
                    QStringLiteral("Cannot hold the connection of %1: %2")
                        .arg(peer_, QString::fromLocal8Bit(std::strerror(errno))));
    }
}

// ---- Half-close ----------------------------------------------------------------
//
// Qt's socket reads the end of the stream and closes its descriptor before
// anyone hears of it; errorOccurred(RemoteHostClosedError) comes first, while
// bytesToWrite() still tells how much of what was written never went out.
// unsent_ holds the last of the written bytes, at least bytesToWrite() of
// them, so that those can be sent again through the second descriptor.

void HttpConnection::keepUnsent(const QByteArray& bytes) {
    // Copies serve only a later switch to the tail. Without a second descriptor there can be none,
    // and once the tail is open tailOut_ holds the bytes.
    if (tailFd_ < 0 || tailOpen_) {
        return;
    }
    unsent_.push_back(bytes);  // shared with the caller's array, not copied
    unsentBytes_ += bytes.size();
    trimUnsent();
}

// Drops whole arrays from the front while the rest still covers what Qt has unsent. With arrays of
// 100, 50 and 30 bytes and 60 pending, the first goes (80 >= 60) and the second stays (30 < 60),
// leaving 80.
void HttpConnection::trimUnsent() {
    const qint64 pending = socket_->bytesToWrite();
    while (!unsent_.empty() && unsentBytes_ - unsent_.front().size() >= pending) {
        unsentBytes_ -= unsent_.front().size();
        unsent_.pop_front();
    }
}

void HttpConnection::startTail() {
    QByteArray out;
    // The kept bytes may reach further back than Qt's unsent ones, and that surplus has already
    // gone out. With 80 kept in arrays of 50 and 30 and 60 pending, skip is 20: the last 30 bytes
    // of the first array and the whole second are sent.
    qint64 skip = unsentBytes_ - socket_->bytesToWrite();
    for (const QByteArray& bytes : unsent_) {
        if (skip >= bytes.size()) {
            skip -= bytes.size();
            continue;
        }
        out += QByteArrayView(bytes).sliced(qsizetype(skip));
        skip = 0;
    }
    unsent_.clear();
    unsentBytes_ = 0;
    tailOut_ = std::move(out);
    tailOpen_ = true;
    tailNotifier_ = std::make_unique<QSocketNotifier>(tailFd_, QSocketNotifier::Write);
    // Enabled only when a send would block; a socket with room would otherwise signal on every
    // turn of the event loop.
    tailNotifier_->setEnabled(false);
    QObject::connect(tailNotifier_.get(), &QSocketNotifier::activated, [this] {
        flushTail();
        wake();
    });
    flushTail();
}

// Sends until nothing is left or the kernel's buffer is full. In the second case the notifier
// calls this again when there is room.
void HttpConnection::flushTail() {
    while (tailOpen_ && tailSent_ < tailOut_.size()) {
        // The descriptor shares Qt's open file, which is non-blocking.
        const ssize_t sent = ::send(tailFd_, tailOut_.constData() + tailSent_,
                                    size_t(tailOut_.size() - tailSent_), MSG_NOSIGNAL);
        if (sent < 0) {
            if (errno == EINTR) {
                continue;
            }
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                tailNotifier_->setEnabled(true);
                return;
            }
            // Read before closeTail(), whose system calls may change errno.
            const QString reason = QString::fromLocal8Bit(std::strerror(errno));
            closeTail();
            fail(HttpError::Kind::ConnectionClosed,
                 QStringLiteral("%1 closed the connection while %2 (%3)")
                     .arg(peer_, QLatin1String(activity_), reason));
            return;
        }
        tailSent_ += qsizetype(sent);
        // The tail bypasses Qt's bytesWritten signal, so progress must be noted here or the idle
        // time-out would count it as silence.
        noteActivity();
    }
    if (tailSent_ == tailOut_.size()) {
        tailOut_.clear();  // an offset, not removal from the front: that would copy the rest
        tailSent_ = 0;
    }
    if (tailNotifier_) {
        tailNotifier_->setEnabled(false);
    }
}

// Can be called repeatedly and without a tail: the notifier and the descriptor are released only
// if present, and the rest is reset.
void HttpConnection::closeTail() noexcept {
    if (tailNotifier_) {
        // This may run inside the notifier's own signal: let it go later.
        tailNotifier_->setEnabled(false);
        // The object lives on until deleteLater() takes effect, and must not call into a
        // connection that may be gone by then.
        tailNotifier_->disconnect();
        tailNotifier_.release()->deleteLater();
    }
    tailOpen_ = false;
    tailOut_.clear();
    tailSent_ = 0;
    unsent_.clear();
    unsentBytes_ = 0;
    if (tailFd_ >= 0) {
        ::close(tailFd_);
        tailFd_ = -1;
    }
}

// Does nothing without a waiter, which loses no event because conditions are checked before
// suspending. Several signals in one turn lead to a single posted resumption.
void HttpConnection::wake() {
    if (!waker_->handle || waker_->posted) {
        return;
    }
    waker_->posted = true;
    // The weak pointer makes a resumption posted before the connection was destroyed harmless. The
    // locked copy keeps the Waker alive while the coroutine runs, even if that destroys the
    // connection.
    postToLoop([weak = std::weak_ptr<Waker>(waker_)] {
        if (const auto waker = weak.lock()) {
            // Cleared, and the handle taken out, before resuming: the coroutine may wait again at
            // once, storing a new handle that needs a new post.
            waker->posted = false;
            if (const auto handle = std::exchange(waker->handle, {})) {
                handle.resume();
            }
        }
    });
}

// Resumes on the caller's stack, and the coroutine may destroy the connection, so nothing here
// touches a member afterwards. A wake already posted then finds no handle, or causes one extra
// check in a newer wait.
void HttpConnection::resumeWaiter() {
    if (const auto handle = std::exchange(waker_->handle, {})) {
        handle.resume();
    }
}

void HttpConnection::onTimer() {
    if (!waker_->handle || !transferWait_) {
        return;  // not waiting for the network; the next wait re-arms the timer
    }
    // Counts from the later of the last byte and the start of the wait. With a time-out of 30000,
    // a wait begun at 10000 and a byte at 25000, the timer firing at 40000 sees 15000 idle and
    // re-arms for 15000 more.
    const qint64 idle = clock_.elapsed() - qMax(lastActivity_, waitStart_);
    if (idle < timeoutMs_) {
        idleTimer_.start(int(timeoutMs_ - idle));
        return;
    }
    fail(HttpError::Kind::TimedOut, QStringLiteral("%1 sent or took no data for %2 ms while %3")
                                        .arg(peer_)
                                        .arg(timeoutMs_)
                                        .arg(QLatin1String(activity_)));
}

void HttpConnection::onSocketError(QAbstractSocket::SocketError e) {
    // The peer closing is the end of the stream, which readers judge by the
    // framing; every other error fails the connection.
    if (e == QAbstractSocket::RemoteHostClosedError && !failure_ && tailFd_ >= 0 && !tailOpen_) {
        // Must happen inside this signal, while Qt still reports its unsent bytes, and before the
        // wake, so that the waiter sees the connection as writable.
        startTail();
    }
    if (e == QAbstractSocket::RemoteHostClosedError || failure_) {
        wake();
        return;
    }
    closeTail();
    const HttpError::Kind kind = HttpError::kindOf(e);
    QString message;
    switch (kind) {
        case HttpError::Kind::ConnectionRefused:
            message = QStringLiteral("%1 refused the connection").arg(peer_);
            break;
        case HttpError::Kind::HostNotFound:
            message = QStringLiteral("The host %1 was not found").arg(host_);
            break;
        case HttpError::Kind::Tls:
            // Prefers the certificate errors gathered from sslErrors, falling back to the socket's
            // own text when there were none.
            message = QStringLiteral("The TLS handshake with %1 failed: %2")
                          .arg(peer_, tlsErrors_.isEmpty() ? socket_->errorString() : tlsErrors_);
            break;
        default:
            message = QStringLiteral("The connection to %1 failed while %2: %3")
                          .arg(peer_, QLatin1String(activity_), socket_->errorString());
            break;
    }
    failure_.emplace(kind, host_, message);
    wake();
}

void HttpConnection::fail(HttpError::Kind kind, const QString& message) {
    // The first failure is kept, since later ones are usually its consequences. It is stored
    // before abort(), so signals from there find the connection already failed.
    if (!failure_) {
        failure_.emplace(kind, host_, message);
    }
    // abort() emits state signals synchronously; those only post a wake.
    socket_->abort();
    closeTail();
    wake();
}

void HttpConnection::throwIfFailed() const {
    if (failure_) {
        throw *failure_;
    }
}

bool HttpConnection::connected() const noexcept {
    return socket_->state() == QAbstractSocket::ConnectedState;
}

// Once the tail is open, Qt's count no longer tells what is waiting; the unsent part of tailOut_
// does.
qint64 HttpConnection::queued() const noexcept {
    return tailOpen_ ? tailOut_.size() - tailSent_ : socket_->bytesToWrite();
}

void HttpConnection::noteBuffered() noexcept {
    // Called before reading, while the bytes still count as the socket's; readSome() hands them
    // straight out, and they would appear in neither term afterwards.
    peakBuffered_ = qMax(peakBuffered_, input_.size() + socket_->bytesAvailable());
}

HttpError HttpConnection::error(HttpError::Kind kind, const QString& message) const {
    return HttpError(kind, host_, message);
}

HttpError HttpConnection::closedError(const QString& detail) const {
    QString message =
        QStringLiteral("%1 closed the connection while %2").arg(peer_, QLatin1String(activity_));
    if (!detail.isEmpty()) {
        message += QStringLiteral(" (%1)").arg(detail);
    }
    return error(HttpError::Kind::ConnectionClosed, message);
}

QCoro::Task<> HttpConnection::connectToHost(QString host, quint16 port, bool tls) {
    setActivity("connecting");
    // Set before connecting, because the connected handler reads it to decide whether a handshake
    // is still to come.
    tls_ = tls;
    if (tls) {
        static_cast<QSslSocket*>(socket_.get())->connectToHostEncrypted(host, port);
    } else {
        socket_->connectToHost(host, port);
    }
    while (!established_) {
        throwIfFailed();
        // The peer closing is not stored as a failure, so a connection closed during the handshake
        // shows only in the socket's state.
        if (socket_->state() == QAbstractSocket::UnconnectedState) {
            throw closedError();
        }
        co_await Wait{*this};
    }
}

QCoro::Task<bool> HttpConnection::readMore(qint64 max) {
    const Fill filled = co_await fill(max, -1);
    if (filled == Fill::Late) {
        throw lateError();
    }
    co_return filled == Fill::Data;
}

void HttpConnection::setReadDeadline(std::chrono::milliseconds limit) {
    // Stored as a point on clock_, so successive reads share one limit: 5000 ms set at 12000 gives
    // 17000, whatever arrives in between.
    readDeadline_ = limit.count() > 0 ? clock_.elapsed() + limit.count() : -1;
}

void HttpConnection::cutReads() {
    // Readers test this flag before looking for data, so even bytes already in the socket's buffer
    // are left there. The wake makes a suspended read notice it.
    readsCut_ = true;
    wake();
}

HttpError HttpConnection::lateError() const {
    return error(
        HttpError::Kind::TimedOut,
        QStringLiteral("%1 did not finish in time while %2").arg(peer_, QLatin1String(activity_)));
}

// The timer only wakes the waiter. The deadline is enforced when the reader's loop comes back
// here, finds no time left and gets false.
bool HttpConnection::wakeBy(qint64 deadline) {
    if (deadline < 0) {
        return true;
    }
    const qint64 left = deadline - clock_.elapsed();
    if (left <= 0) {
        return false;
    }
    wakeTimer_.start(int(left));
    return true;
}

QCoro::Task<HttpConnection::Fill> HttpConnection::fill(qint64 max, qint64 deadline) {
    for (;;) {
        throwIfFailed();
        if (readsCut_) {
            co_return Fill::Late;
        }
        // Data is tested before the connection state, so bytes that arrived ahead of the peer's
        // end are delivered before End. It also comes before the deadline, which therefore applies
        // only when the read would have to wait.
        if (const qint64 available = socket_->bytesAvailable(); available > 0) {
            noteBuffered();
            QByteArray bytes = socket_->read(qMin(available, max));
            received_ += bytes.size();
            if (input_.isEmpty()) {
                input_ = std::move(bytes);
            } else {
                input_ += bytes;
            }
            co_return Fill::Data;
        }
        if (!connected()) {
            co_return Fill::End;
        }
        // The earlier deadline counts, but a negative one means none and would win a plain
        // minimum: 17000 and -1 must give 17000, while 17000 and 15000 give 15000.
        const qint64 until = deadline < 0        ? readDeadline_
                             : readDeadline_ < 0 ? deadline
                                                 : qMin(deadline, readDeadline_);
        if (!wakeBy(until)) {
            co_return Fill::Late;
        }
        co_await Wait{*this};
        wakeTimer_.stop();
    }
}

QCoro::Task<QByteArray> HttpConnection::readSome(qint64 max) {
    // Bytes already in input_ are served before the checks for failure, cut reads and deadline. An
    // empty result means the end of the stream, so max must be at least 1.
    if (!input_.isEmpty()) {
        if (input_.size() <= max) {
            co_return std::exchange(input_, QByteArray());
        }
        QByteArray part = input_.first(qsizetype(max));
        input_.remove(0, qsizetype(max));
        co_return part;
    }
    for (;;) {
        throwIfFailed();
        if (readsCut_) {
            throw lateError();
        }
        // Like fill(), but the bytes go straight to the caller instead of through input_.
        if (const qint64 available = socket_->bytesAvailable(); available > 0) {
            noteBuffered();
            QByteArray bytes = socket_->read(qMin(available, max));
            received_ += bytes.size();
            co_return bytes;
        }
        if (!connected()) {
            co_return QByteArray();
        }
        if (!wakeBy(readDeadline_)) {
            throw lateError();
        }
        co_await Wait{*this};
        wakeTimer_.stop();
    }
}

QCoro::Task<HttpConnection::Head> HttpConnection::readHead(
    bool (*plausible)(QByteArrayView) noexcept, std::chrono::milliseconds limit) {
    // How much of input_ earlier rounds have searched without finding the end of the head.
    qsizetype searched = 0;
    qint64 deadline = -1;
    for (;;) {
        // The limit starts with the first byte, so an idle connection waiting for a request is not
        // bound by it. Bytes left over from the previous message start it at once.
        if (limit.count() > 0 && deadline < 0 && !input_.isEmpty()) {
            deadline = clock_.elapsed() + limit.count();
        }
        // RFC 9112 §2.2: empty lines before a request line are to be ignored.
        qsizetype skip = 0;
        while (skip < input_.size() && (input_[skip] == '\r' || input_[skip] == '\n')) {
            ++skip;
        }
        if (skip > 0) {
            input_.remove(0, skip);
            // Removing bytes from the front shifts the rest, so the old position no longer fits.
            searched = 0;
        }
        const qsizetype end = wire::findHeadEnd(input_, searched);
        // Catches both a complete head over the maximum and one that has outgrown it without an
        // end, so input_ cannot grow without bound.
        if (end > wire::kMaxHeadBytes || (end < 0 && input_.size() > wire::kMaxHeadBytes)) {
            co_return Head{HeadStatus::TooLarge, {}};
        }
        if (end >= 0) {
            Head head{HeadStatus::Complete, input_.first(end)};
            // What follows the head, a body or the next message, stays in input_ for the next
            // reader.
            input_.remove(0, end);
            co_return head;
        }
        // Also called while input_ is still empty, so plausible must accept an empty view;
        // otherwise the head is Malformed before anything has been read.
        if (!plausible(input_)) {
            co_return Head{HeadStatus::Malformed, {}};
        }
        searched = input_.size();
        switch (co_await fill(wire::kMaxHeadBytes, deadline)) {
            case Fill::Data: break;
            case Fill::End:
                // An end before the first byte of a head is an ordinary close between messages;
                // after it, the head was cut short.
                co_return Head{input_.isEmpty() ? HeadStatus::End : HeadStatus::Truncated, {}};
            case Fill::Late: co_return Head{HeadStatus::TimedOut, {}};
        }
    }
}

QCoro::Task<> HttpConnection::write(QByteArray bytes) {
    throwIfFailed();
    if (!writable()) {
        throw closedError();
    }
    if (tailOpen_) {
        tailOut_.remove(0, std::exchange(tailSent_, 0));  // what is left is within the bound
        tailOut_ += bytes;
        flushTail();
    } else {
        socket_->write(bytes);
        // Must follow the socket's write(): trimUnsent() compares with bytesToWrite(), which has
        // to include these bytes already, or their copy could be dropped.
        keepUnsent(bytes);
    }
    peakQueued_ = qMax(peakQueued_, queued());
    // The bytes are queued whole, whatever their size, and the wait comes afterwards. With the
    // default bound of 1 MiB, a 3 MiB write returns once about 2 MiB have gone out.
    while (queued() > maxQueued_) {
        throwIfFailed();
        if (!writable()) {
            throw closedError();
        }
        co_await Wait{*this};
    }
}

QCoro::Task<> HttpConnection::close() {
    setActivity("closing");
    if (!tailOpen_ && socket_->state() != QAbstractSocket::UnconnectedState) {
        // Qt sends its pending bytes before it disconnects, so the loop below waits for them too.
        socket_->disconnectFromHost();
        while (socket_->state() != QAbstractSocket::UnconnectedState) {
            co_await Wait{*this};
        }
    }
    // The peer may have ended its side meanwhile, leaving the rest to the tail.
    if (tailOpen_) {
        while (queued() > 0) {
            co_await Wait{*this};  // flushTail() fails the connection if the peer is gone
        }
        ::shutdown(tailFd_, SHUT_WR);
    }
    // Qt has closed its descriptor; the connection ends with the last one.
    closeTail();
}

QCoro::Task<> HttpConnection::closeLingering(std::chrono::milliseconds grace) {
    setActivity("sending a refusal");
    // Lifts an earlier cutReads(), which would otherwise end the draining loop at its first read.
    readsCut_ = false;  // what the peer still sends is read, and dropped
    // If the peer ends its side here, the loop stops and close() sends the rest through the tail.
    while (connected() && socket_->bytesToWrite() > 0) {
        co_await Wait{*this};
    }
    if (connected() && !tailOpen_) {
        ::shutdown(int(socket_->socketDescriptor()), SHUT_WR);
        setActivity("waiting for the peer to close");
        setReadDeadline(grace);
        try {
            while (co_await readMore(64 * 1024)) {
                // Dropped after every read, so a peer that sends a long body does not fill memory.
                input_.clear();
            }
        } catch (const HttpError&) {
            // The grace passed, or the peer reset: close all the same.
        }
        setReadDeadline(std::chrono::milliseconds(0));
    }
    // After a reset the socket is already unconnected, and this only releases the tail.
    co_await close();
}

QCoro::Task<> HttpConnection::untilClosed() {
    for (;;) {
        throwIfFailed();
        input_.clear();
        // Emptying the socket's buffer matters as well: once full, it stops Qt from reading, and
        // the peer's end would go unnoticed.
        socket_->skip(socket_->bytesAvailable());
        if (!connected()) {
            co_return;
        }
        co_await Wait{*this};
    }
}

QCoro::Task<> HttpConnection::sleep(std::chrono::milliseconds duration) {
    const qint64 until = clock_.elapsed() + duration.count();
    // Socket signals can end a wait early, so the remainder is computed again: 1000 ms begun at
    // 5000 and woken at 5300 leaves 700. A duration of zero or less only checks for failure.
    for (qint64 left = duration.count(); left > 0; left = until - clock_.elapsed()) {
        throwIfFailed();
        if (!writable()) {
            throw closedError();
        }
        wakeTimer_.start(int(left));
        // Passing false exempts the wait from the idle time-out, as silence is expected here.
        co_await Wait{*this, false};
    }
    wakeTimer_.stop();
    throwIfFailed();
}

QCoro::Task<std::optional<QByteArray>> HttpBodyReader::next(HttpConnection& connection,
                                                            qint64 max) {
    using Kind = wire::BodyFraming::Kind;
    if (done_) {
        co_return std::nullopt;
    }
    switch (framing_.kind) {
        case Kind::None: break;
        case Kind::Length:
            if (received_ < framing_.length) {
                QByteArray bytes =
                    co_await connection.readSome(qMin(max, framing_.length - received_));
                if (bytes.isEmpty()) {
                    throw connection.closedError(QStringLiteral("%1 of %2 body bytes arrived")
                                                     .arg(received_)
                                                     .arg(framing_.length));
                }
                received_ += bytes.size();
                co_return bytes;
            }
            break;
        case Kind::UntilClose:
            // This framing has no length to check, so the stream's end is taken as the body's end.
            if (QByteArray bytes = co_await connection.readSome(max); !bytes.isEmpty()) {
                received_ += bytes.size();
                co_return bytes;
            }
            break;
        case Kind::Chunked:
            for (;;) {
                QByteArray out;
                // The decoder takes its bytes from the connection's input_ directly; when they do
                // not suffice, readMore() appends more and the loop decodes again.
                switch (chunked_.decode(connection.input(), out, qsizetype(max))) {
                    case wire::ChunkedDecoder::Status::Data: received_ += out.size(); co_return out;
                    case wire::ChunkedDecoder::Status::Done: done_ = true; co_return std::nullopt;
                    case wire::ChunkedDecoder::Status::Malformed:
                        throw connection.error(HttpError::Kind::Malformed,
                                               QStringLiteral("%1 sent a malformed chunked body")
                                                   .arg(connection.peer()));
                    case wire::ChunkedDecoder::Status::NeedMore:
                        if (!co_await connection.readMore(256 * 1024)) {
                            throw connection.closedError(
                                QStringLiteral("before the last chunk of the body"));
                        }
                        break;
                }
            }
    }
    // Reached on the call after the last bytes were handed out, so for these framings atEnd()
    // turns true only together with the nullopt.
    done_ = true;
    co_return std::nullopt;
}

}  // namespace tunora
