#include "platform/core/log_sink.h"

#include <QByteArray>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>
#include <climits>

namespace tunora {

namespace {

using Clock = std::chrono::steady_clock;

// Writes `bytes` to `fd` unless the output fails or the deadline passes
// first (read anew while waiting: close() may set it); gives whether all
// went out, and sets `failed` when the output refused them (a closed pipe, a
// bad descriptor). Never more than PIPE_BUF at once, and only after poll()
// says the descriptor takes bytes: a pipe with room for one buffer takes
// that much without blocking.
bool writeAll(int fd, QByteArrayView bytes, const std::atomic<Clock::rep>& deadline, bool& failed) {
    qsizetype done = 0;
    while (done < bytes.size()) {
        const Clock::time_point until{Clock::duration(deadline.load())};
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
        if (left.count() <= 0) {
            return false;
        }
        pollfd entry{fd, POLLOUT, 0};
        const int ready = ::poll(&entry, 1, int(std::min<long long>(left.count(), 200)));
        if (ready < 0 && errno != EINTR) {
            failed = true;
            return false;
        }
        if (ready <= 0) {
            continue;
        }
        const ssize_t written = ::write(fd, bytes.data() + done,
                                        size_t(std::min<qsizetype>(bytes.size() - done, PIPE_BUF)));
        if (written < 0) {
            if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) {
                continue;
            }
            failed = true;
            return false;
        }
        done += qsizetype(written);
    }
    return true;
}

QByteArray formatLine(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    QByteArray line = qFormatLogMessage(type, context, message).toLocal8Bit();
    line += '\n';
    return line;
}

// A message being folded: when its last line was written, and how many
// times it has come since.
struct Fold {
    Clock::time_point writtenAt;
    quint64 count = 0;
    QtMsgType type = QtDebugMsg;
    std::string category;
    QString message;
};

std::atomic<LogSink*> installedSink{nullptr};

void handleMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (LogSink* sink = installedSink.load()) {
        sink->post(type, context, message);
    }
}

}  // namespace

struct LogSink::State {
    int fd = -1;
    Options options;

    mutable std::mutex mutex;
    std::condition_variable wake;
    std::deque<QByteArray> queue;
    qsizetype queuedBytes = 0;
    quint64 dropped = 0;     // ever
    quint64 unreported = 0;  // dropped since the writer last said so
    std::map<QString, Fold> folds;
    bool stopping = false;
    bool closed = false;
    bool failed = false;  // the output refused bytes: nothing more is tried
    // When the writer gives up on an output that takes nothing; none until close().
    std::atomic<Clock::rep> stopBy{Clock::time_point::max().time_since_epoch().count()};
    std::thread writer;

    QtMessageHandler previous = nullptr;
    bool installed = false;

    // Queues a line, or drops it when it does not fit. Under the lock.
    void enqueue(QByteArray line) {
        if (failed || queuedBytes + line.size() > options.maxQueuedBytes) {
            ++dropped;
            ++unreported;
            return;
        }
        queuedBytes += line.size();
        queue.push_back(std::move(line));
    }

    // The line that stands for a fold's count. Under the lock.
    QByteArray summary(const Fold& fold) const {
        const QMessageLogContext context(nullptr, 0, nullptr, fold.category.c_str());
        return formatLine(
            fold.type, context,
            fold.message + QStringLiteral(" (repeated %1 more times)").arg(fold.count));
    }

    // Writes out the folds whose window has ended, forgets the quiet ones,
    // and gives when the next window ends. Under the lock.
    Clock::time_point settleFolds(Clock::time_point now, bool all) {
        Clock::time_point next = Clock::time_point::max();
        for (auto it = folds.begin(); it != folds.end();) {
            Fold& fold = it->second;
            const Clock::time_point end = fold.writtenAt + options.foldWindow;
            if (!all && now < end) {
                next = std::min(next, end);
                ++it;
            } else if (fold.count > 0 && !all) {
                enqueue(summary(fold));
                fold.writtenAt = now;
                fold.count = 0;
                next = std::min(next, now + options.foldWindow);
                ++it;
            } else {
                if (fold.count > 0) {
                    enqueue(summary(fold));
                }
                it = folds.erase(it);
            }
        }
        return next;
    }

    void run() {
        // A write to a pipe whose reader has gone fails with EPIPE here
        // instead of ending the process.
        sigset_t pipeSignal;
        sigemptyset(&pipeSignal);
        sigaddset(&pipeSignal, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);

        std::unique_lock lock(mutex);
        for (;;) {
            const Clock::time_point next = settleFolds(Clock::now(), stopping);
            if (queue.empty() && unreported == 0) {
                if (stopping) {
                    return;
                }
                if (next == Clock::time_point::max()) {
                    wake.wait(lock);
                } else {
                    wake.wait_until(lock, next);
                }
                continue;
            }
            QByteArray out;
            for (const QByteArray& line : queue) {
                out += line;
            }
            queue.clear();
            queuedBytes = 0;
            const quint64 lost = std::exchange(unreported, 0);
            lock.unlock();
            if (lost > 0) {
                out += QStringLiteral("%1 log lines dropped: the log output did not take them\n")
                           .arg(lost)
                           .toLocal8Bit();
            }
            bool refused = false;
            writeAll(fd, out, stopBy, refused);
            lock.lock();
            failed = failed || refused;
            if (stopping && Clock::now().time_since_epoch().count() >= stopBy.load()) {
                return;  // the output takes nothing: what is left is lost
            }
        }
    }
};

LogSink::LogSink(int fd) : LogSink(fd, Options{}) {}

LogSink::LogSink(int fd, Options options) : state_(std::make_unique<State>()) {
    state_->fd = fd;
    state_->options = options;
    state_->writer = std::thread([state = state_.get()] { state->run(); });
}

LogSink::~LogSink() {
    if (state_->installed) {
        installedSink.store(nullptr);
        qInstallMessageHandler(state_->previous);
    }
    close();
}

void LogSink::install() {
    state_->previous = qInstallMessageHandler(&handleMessage);
    state_->installed = true;
    installedSink.store(this);
}

void LogSink::post(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    State& s = *state_;
    QByteArray line = formatLine(type, context, message);
    std::unique_lock lock(s.mutex);
    if (type == QtFatalMsg || s.closed) {
        // Nobody writes after us: the queue goes first, then this line.
        QByteArray out;
        for (const QByteArray& queued : s.queue) {
            out += queued;
        }
        s.queue.clear();
        s.queuedBytes = 0;
        out += line;
        const bool failed = s.failed;
        lock.unlock();
        bool refused = false;
        if (!failed) {
            const std::atomic<Clock::rep> deadline{
                (Clock::now() + std::chrono::milliseconds(100)).time_since_epoch().count()};
            writeAll(s.fd, out, deadline, refused);
        }
        return;
    }

    const Clock::time_point now = Clock::now();
    QString key = QString::number(int(type)) + QChar(0x1f) +
                  QLatin1String(context.category ? context.category : "") + QChar(0x1f) + message;
    if (auto it = s.folds.find(key); it != s.folds.end()) {
        Fold& fold = it->second;
        if (now < fold.writtenAt + s.options.foldWindow) {
            ++fold.count;
            return;
        }
        // Its window ended before the writer came to it: this line says it.
        if (fold.count > 0) {
            ++fold.count;
            s.enqueue(s.summary(fold));
            fold.count = 0;
        } else {
            s.enqueue(std::move(line));
        }
        fold.writtenAt = now;
    } else {
        if (int(s.folds.size()) < kMaxFolded) {
            s.folds.emplace(std::move(key),
                            Fold{now, 0, type, context.category ? context.category : "", message});
        }
        s.enqueue(std::move(line));
    }
    lock.unlock();
    s.wake.notify_one();
}

void LogSink::close() {
    State& s = *state_;
    {
        std::lock_guard lock(s.mutex);
        if (s.stopping) {
            return;
        }
        s.stopping = true;
        s.stopBy.store((Clock::now() + s.options.closeGrace).time_since_epoch().count());
    }
    s.wake.notify_one();
    s.writer.join();
    std::lock_guard lock(s.mutex);
    s.closed = true;
}

quint64 LogSink::droppedLines() const {
    std::lock_guard lock(state_->mutex);
    return state_->dropped;
}

void installLogSink() {
    static LogSink* sink = [] {
        // Kept for the life of the process: threads may log until its end.
        auto* made = new LogSink(STDERR_FILENO);
        made->install();
        std::atexit([] { sink->close(); });
        return made;
    }();
    (void)sink;
}

}  // namespace tunora
