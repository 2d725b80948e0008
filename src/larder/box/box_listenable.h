#pragma once

// The box listenable (`BoxX::listenable`): plain callbacks that run
// after changes of a box, or only after changes of chosen keys.
//
// A listenable subscribes to the box's event stream when it gets its first
// listener and cancels the subscription when it loses its last, so it receives
// only events sent while it has listeners. For each event that passes the key
// filter every listener is called, in the order added, with no arguments; a
// write of n keys calls each listener n times.
//
// Listeners are told apart by the token addListener gives (C++ callables have
// no equality): adding one callable twice gives two tokens and two calls per
// event. Tokens are unique in the process, so removing a token through another
// listenable of the same box changes nothing. A listener removed during a pass
// is not called afterwards in it; one added during a pass is called from the
// next event on.

#include "larder/box/key.h"
#include "larder/box/watchable_box.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_set>
#include <vector>

namespace tunora::larder {

class BoxListenable {
public:
    using Listener = std::function<void()>;
    using Token = std::uint64_t;
    using KeySet = std::unordered_set<Key, KeyHash>;

    BoxListenable(std::shared_ptr<WatchableBox> box, std::optional<KeySet> keys);
    ~BoxListenable();
    BoxListenable(const BoxListenable&) = delete;
    BoxListenable& operator=(const BoxListenable&) = delete;

    // The box it adapts (the listenable's value).
    const std::shared_ptr<WatchableBox>& value() const;
    template <typename BoxT>
    std::shared_ptr<BoxT> valueAs() const {
        return std::dynamic_pointer_cast<BoxT>(value());
    }
    // Its key set, or nothing for every key.
    const std::optional<KeySet>& keys() const;

    // Subscribes first when this is the first listener (the box's watch()
    // failure, e.g. a closed box, reaches the caller and adds nothing).
    Token addListener(Listener listener);
    // Removes the listener of the token, if this listenable has it; cancels
    // the subscription when none is left.
    void removeListener(Token token);

    bool hasListeners() const;
    // The listeners added through this listenable and not yet removed.
    std::size_t listenerCount() const;
    bool isSubscribed() const;

private:
    struct State;
    std::shared_ptr<State> state_;
};

struct BoxX {
    // A new, independent listenable of the box (keys none: every key).
    static std::shared_ptr<BoxListenable> listenable(std::shared_ptr<WatchableBox> box,
                                                     std::optional<std::vector<Key>> keys = std::nullopt);
};

}  // namespace tunora::larder
