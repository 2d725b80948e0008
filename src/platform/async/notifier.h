#pragma once

// Change notification.
//
// ChangeNotifier: listeners added and removed by token and told synchronously,
// in the order they were added, when notifyListeners() runs. A listener removed
// during a notification is not called afterwards; one added during it is called
// from the next notification on. A listener that throws is logged and the
// others still run.
//
// ValueNotifier<T>: a ChangeNotifier holding a value that notifies when the
// value changes (by operator!=).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace tunora {

class ChangeNotifier {
  public:
    using Listener = std::function<void()>;
    using Token = std::uint64_t;

    ChangeNotifier() = default;
    ChangeNotifier(const ChangeNotifier&) = delete;
    ChangeNotifier& operator=(const ChangeNotifier&) = delete;
    virtual ~ChangeNotifier();

    Token addListener(Listener listener);
    // Removing an unknown token does nothing.
    void removeListener(Token token);
    bool hasListeners() const { return !listeners_.empty(); }
    // The listeners added and not yet removed.
    std::size_t listenerCount() const { return listeners_.size(); }

    void notifyListeners();

  private:
    struct Slot {
        Listener fn;
        bool removed = false;  // set on removal; a running notification skips it
    };
    struct Entry {
        Token token;
        std::shared_ptr<Slot> slot;
    };
    std::vector<Entry> listeners_;
    Token nextToken_ = 1;
};

template <typename T>
class ValueNotifier : public ChangeNotifier {
  public:
    explicit ValueNotifier(T initial = T()) : value_(std::move(initial)) {}

    const T& value() const { return value_; }
    void setValue(T value) {
        if (value != value_) {
            value_ = std::move(value);
            notifyListeners();
        }
    }

  private:
    T value_;
};

}  // namespace tunora
