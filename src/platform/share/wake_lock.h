#pragma once

// Keeping the display awake: the lyrics panel holds it while a song with
// lyrics plays. enable() and disable() may be called any number of times;
// the desktop is asked only when the wanted state changes. Start-up hands in
// the desktop's lock (platform/desktop/screen_saver_inhibitor.h); tests use
// FakeWakeLock.

#include <QString>

namespace tunora {

class WakeLock {
  public:
    virtual ~WakeLock() = default;

    void enable();
    void disable();
    bool enabled() const noexcept { return enabled_; }

  protected:
    WakeLock() = default;
    WakeLock(const WakeLock&) = delete;
    WakeLock& operator=(const WakeLock&) = delete;

    // Called only on a change of the wanted state.
    virtual void acquire() = 0;
    virtual void release() = 0;

  private:
    bool enabled_ = false;
};

// Counts what the desktop would have been asked.
class FakeWakeLock : public WakeLock {
  public:
    int acquired = 0;
    int released = 0;

  protected:
    void acquire() override { ++acquired; }
    void release() override { ++released; }
};

}  // namespace tunora
