#pragma once

// OncePerPass: a call made at most once per pass of the event loop, however
// often it is asked for. The first request() of a pass posts the call to the
// loop; the requests after it, until the call has run, are folded into it.
// A list that follows a box asks on every change event, and a write of n
// keys sends n events: folded, the list is rebuilt once, not n times.
//
// Posted calls run in the order they were first asked for, so two of them
// asked for by one event run in the order their listeners were told of it.
// Destroying the object drops a call not yet made. Not thread-safe: use it
// on the loop's thread.

#include <QObject>

#include <functional>
#include <memory>

namespace tunora {

class OncePerPass {
  public:
    explicit OncePerPass(std::function<void()> call);
    ~OncePerPass();
    OncePerPass(const OncePerPass&) = delete;
    OncePerPass& operator=(const OncePerPass&) = delete;

    void request();
    // Whether a call is asked for and not yet made.
    bool pending() const { return pending_; }
    // Makes a pending call now (a reader that needs the result at once).
    void flush();

  private:
    std::function<void()> call_;
    // The posted call's receiver: deleting it drops the call.
    std::unique_ptr<QObject> context_;
    bool pending_ = false;
};

}  // namespace tunora
