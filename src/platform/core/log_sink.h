#pragma once

// Where the program's log lines go: a Qt message handler that never makes
// the thread that logs wait for the output.
//
// - Writing: a line is formatted (qFormatLogMessage, so QT_MESSAGE_PATTERN
//   applies) and queued; the sink's own writer thread writes the queue out.
//   The queue holds at most Options::maxQueuedBytes: a line that does not fit
//   is dropped and counted, and once the output takes bytes again the writer
//   says how many were lost ("3 log lines dropped …"). An output that nobody
//   reads (a pipe left full) stalls the writer alone, never the event loop.
// - Folding: a message met again (same kind, category and text) within
//   Options::foldWindow of its last written line is counted instead of
//   written; when the window ends, one line with the count stands for all of
//   them ("… (repeated 41 more times)"). A flood of one warning thus makes
//   one line a window. At most kMaxFolded messages are watched at once; a
//   message past that is written as it comes.
// - A fatal message is written at once by the thread that logs it, after what
//   is queued, since Qt aborts as soon as the handler returns.
//
// Thread-safe: post() may be called from any thread (libmpv's, the image
// loaders'). The output descriptor stays the caller's.

#include <QString>
#include <QtGlobal>

#include <chrono>
#include <memory>

namespace tunora {

class LogSink {
  public:
    static constexpr int kMaxFolded = 256;

    struct Options {
        std::chrono::milliseconds foldWindow{1000};
        qsizetype maxQueuedBytes = 256 * 1024;
        // How long close() waits for the output to take what is queued.
        std::chrono::milliseconds closeGrace{2000};
    };

    explicit LogSink(int fd);
    LogSink(int fd, Options options);
    // close(), then gives Qt back the handler install() found.
    ~LogSink();
    LogSink(const LogSink&) = delete;
    LogSink& operator=(const LogSink&) = delete;

    // Makes this sink Qt's message handler. One sink is installed at a time.
    void install();

    void post(QtMsgType type, const QMessageLogContext& context, const QString& message);

    // Writes what is queued and folded (waiting at most Options::closeGrace
    // for the output) and stops the writer. Lines posted later are written
    // by the thread that posts them, waiting a moment at most.
    void close();

    // Lines lost because the queue was full or the output had failed.
    quint64 droppedLines() const;

  private:
    struct State;
    std::unique_ptr<State> state_;
};

// Sends the process's log lines through a sink on stderr from now on, and
// drains it when the process exits. Later calls do nothing.
void installLogSink();

}  // namespace tunora
