#pragma once

// BoxFollower: a call after every change of one open box of the store, or
// only of some of its keys, from construction until stop() or destruction.
// The services hand it out so that a page follows what they keep without
// holding a box of its own. Construction throws LarderError when the box is
// not open.

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tunora::larder {
class BoxListenable;
}

namespace tunora::services {

class BoxFollower {
  public:
    BoxFollower(const QString& boxName, std::function<void()> changed,
                std::optional<std::vector<QString>> keys = std::nullopt);
    ~BoxFollower();
    BoxFollower(const BoxFollower&) = delete;
    BoxFollower& operator=(const BoxFollower&) = delete;

    // Removes the listener; no call is made after it. Stopping twice does
    // nothing.
    void stop();

  private:
    std::shared_ptr<larder::BoxListenable> listenable_;
    std::uint64_t token_ = 0;
};

}  // namespace tunora::services
