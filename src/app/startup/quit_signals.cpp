/*
 * Carries a quit signal from its handler to the event loop through a non-blocking pipe. The
 * handler finds the pipe through gWriteEnd, the only state it shares with the object, and
 * readSignal() acts on the first number that arrives. Set-up and tear-down run in opposite orders,
 * so that the handler is installed only while the pipe is open.
 */
#include "app/startup/quit_signals.h"

#include "platform/core/error.h"
#include "platform/core/log.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace tunora::app {

namespace {

// The pipe's writing end, for the handler; -1 while no instance exists.
volatile sig_atomic_t gWriteEnd = -1;

extern "C" void onQuitSignal(int signal) {
    // write() may change errno, and the interrupted code may be about to read it.
    const int savedErrno = errno;
    const int fd = gWriteEnd;
    if (fd >= 0) {
        const unsigned char number = static_cast<unsigned char>(signal);
        // A full pipe already holds a signal the loop has yet to read.
        [[maybe_unused]] const ssize_t written = ::write(fd, &number, 1);
    }
    errno = savedErrno;
}

void setAction(int signal, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    // Interrupted system calls go on where they can.
    action.sa_flags = SA_RESTART;
    ::sigaction(signal, &action, nullptr);
}

const char* signalName(int signal) {
    switch (signal) {
        case SIGTERM: return "SIGTERM";
        case SIGINT: return "SIGINT";
        case SIGHUP: return "SIGHUP";
        default: return "a signal";
    }
}

}  // namespace

const int QuitOnSignals::kSignals[3] = {SIGTERM, SIGINT, SIGHUP};

QuitOnSignals::QuitOnSignals(OnSignal onSignal) : onSignal_(std::move(onSignal)) {
    if (gWriteEnd >= 0) {
        // Thrown before anything is opened. A constructor that throws runs no destructor, so the
        // existing instance keeps its pipe and handlers.
        throw ProgramError(QStringLiteral("Only one QuitOnSignals may exist at a time"));
    }
    if (::pipe2(pipe_, O_CLOEXEC | O_NONBLOCK) != 0) {
        throw Error(
            QStringLiteral("Cannot make the signal pipe: %1").arg(QString::fromLocal8Bit(std::strerror(errno))));
    }
    notifier_ = new QSocketNotifier(pipe_[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &QuitOnSignals::readSignal);
    // Set before the handlers go in; a signal that arrived with -1 here would be dropped.
    gWriteEnd = pipe_[1];
    for (const int signal : kSignals) {
        setAction(signal, &onQuitSignal);
    }
}

QuitOnSignals::~QuitOnSignals() {
    // The default actions come back first, so that no later signal starts the handler while the
    // pipe is being closed.
    for (const int signal : kSignals) {
        setAction(signal, SIG_DFL);
    }
    gWriteEnd = -1;
    // Deleted by hand, ahead of QObject's own clean-up of children, so that it stops watching the
    // descriptor before that is closed.
    delete notifier_;
    ::close(pipe_[0]);
    ::close(pipe_[1]);
}

void QuitOnSignals::readSignal() {
    unsigned char number = 0;
    ssize_t got = 0;
    // Drain the pipe: signals that came together end the loop once.
    while ((got = ::read(pipe_[0], &number, 1)) == 1 || (got < 0 && errno == EINTR)) {
        // An interrupted read brings no number and is tried again; numbers after the first are
        // read and dropped. The loop ends when the empty pipe makes read() fail with EAGAIN.
        if (got != 1 || told_) {
            continue;
        }
        told_ = true;
        // Done before the callback, so that a second signal can end the program even if the
        // callback hangs.
        for (const int signal : kSignals) {
            setAction(signal, SIG_DFL);
        }
        static const Logger log("Startup");
        log.info(QStringLiteral("Ending on %1, as on the window's close").arg(QLatin1String(signalName(number))));
        if (onSignal_) {
            onSignal_(number);
        } else {
            QCoreApplication::quit();
        }
    }
}

}  // namespace tunora::app
