#pragma once

// QuitOnSignals: the program ends on SIGTERM, SIGINT and SIGHUP (a session
// that logs out, a service manager, Ctrl+C in a terminal) as it ends when
// its window is closed: the event loop returns, start-up's objects go in
// their order, the store closes its boxes and removes their lock files.
//
// A signal handler may call almost nothing, and nothing of Qt's: it writes
// the signal's number into a pipe (write() is async-signal-safe) and
// returns; a QSocketNotifier on the pipe's other end hears it on the event
// loop and asks the loop to quit there. After the first signal the three
// take their default action again, so that a second one ends a program
// whose shutdown hangs.
//
// One instance at a time, made and destroyed on the loop's thread; its
// destructor gives the signals back their default action.

#include <QObject>

#include <functional>

class QSocketNotifier;

namespace tunora::app {

class QuitOnSignals final : public QObject {
  public:
    // Told on the loop, once, with the signal's number; quits the
    // application's loop (status 0, as a closed window) when empty.
    using OnSignal = std::function<void(int)>;

    explicit QuitOnSignals(OnSignal onSignal = {});
    ~QuitOnSignals() override;
    QuitOnSignals(const QuitOnSignals&) = delete;
    QuitOnSignals& operator=(const QuitOnSignals&) = delete;

    // The signals it takes.
    static const int kSignals[3];

  private:
    void readSignal();

    OnSignal onSignal_;
    int pipe_[2] = {-1, -1};
    QSocketNotifier* notifier_ = nullptr;
    bool told_ = false;
};

}  // namespace tunora::app
