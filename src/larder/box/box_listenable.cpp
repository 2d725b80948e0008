/*
 * Turns a box's event stream into plain callbacks, optionally for chosen keys only. The first
 * addListener subscribes to the stream, each event then runs through State::deliver to the
 * listeners in the order they were added, and removing the last one cancels the subscription. The
 * state sits in a shared object that the stream's callbacks hold weakly, so they do nothing once
 * it is gone.
 */
#include "larder/box/box_listenable.h"

#include "larder/util/larder_log.h"

#include <algorithm>
#include <atomic>

namespace tunora::larder {

namespace {
// Shared by all listenables, so a token from one matches no listener of another.
std::atomic<std::uint64_t> nextToken{1};
}

struct BoxListenable::State {
    struct Slot {
        Token token;
        Listener fn;
        // A delivery under way works on copied slot pointers, so erasing a slot from the list is
        // not enough to stop its call.
        bool removed = false;
    };
    std::shared_ptr<WatchableBox> box;
    std::optional<KeySet> keys;
    std::vector<std::shared_ptr<Slot>> listeners;
    Subscription subscription;
    bool subscribed = false;

    void deliver(const BoxEvent& event) {
        if (keys && !keys->contains(event.key)) {
            return;
        }
        // A callback may add or remove listeners, which would invalidate iterators into the live
        // vector. If A removes B during its call, B is still in the copy but marked, and is
        // skipped. A listener added meanwhile first runs at the next event.
        const auto snapshot = listeners;
        for (const auto& slot : snapshot) {
            if (slot->removed) {
                continue;
            }
            // Caught per listener, so one that throws does not keep the rest from being called.
            try {
                slot->fn();
            } catch (...) {
                larderLog().warning(
                    QStringLiteral("A box listener failed: %1").arg(describeException(std::current_exception())));
            }
        }
    }
};

BoxListenable::BoxListenable(std::shared_ptr<WatchableBox> box, std::optional<KeySet> keys)
    : state_(std::make_shared<State>()) {
    state_->box = std::move(box);
    state_->keys = std::move(keys);
}

BoxListenable::~BoxListenable() {
    state_->subscription.cancel();
    // A callback may destroy this listenable in the middle of a delivery. The delivery holds the
    // state alive, and the marks stop its remaining calls.
    for (const auto& slot : state_->listeners) {
        slot->removed = true;
    }
}

const std::shared_ptr<WatchableBox>& BoxListenable::value() const { return state_->box; }
const std::optional<BoxListenable::KeySet>& BoxListenable::keys() const { return state_->keys; }
bool BoxListenable::hasListeners() const { return !state_->listeners.empty(); }
std::size_t BoxListenable::listenerCount() const { return state_->listeners.size(); }
bool BoxListenable::isSubscribed() const { return state_->subscribed; }

BoxListenable::Token BoxListenable::addListener(Listener listener) {
    if (state_->listeners.empty()) {
        // May throw, as a closed BoxBaseImpl does. Nothing has changed by then, so the listener is
        // simply not added.
        BroadcastStream<BoxEvent> stream = state_->box->watch();
        // A strong pointer would let the state keep itself alive through the subscription it owns.
        std::weak_ptr<State> weak = state_;
        state_->subscription = stream.listen(
            [weak](const BoxEvent& event) {
                if (auto s = weak.lock()) {
                    s->deliver(event);
                }
            },
            [weak] {
                if (auto s = weak.lock()) {
                    // The listeners stay registered, so hasListeners() can be true while
                    // isSubscribed() is false.
                    s->subscribed = false;  // the box closed: the stream has ended
                }
            });
        state_->subscribed = true;
    }
    const Token token = nextToken.fetch_add(1);
    state_->listeners.push_back(std::make_shared<State::Slot>(State::Slot{token, std::move(listener)}));
    return token;
}

void BoxListenable::removeListener(Token token) {
    auto& list = state_->listeners;
    auto it = std::find_if(list.begin(), list.end(), [token](const auto& slot) { return slot->token == token; });
    // An unknown token, or one already removed, is ignored.
    if (it == list.end()) {
        return;
    }
    (*it)->removed = true;
    list.erase(it);
    if (list.empty()) {
        state_->subscription.cancel();
        state_->subscription = Subscription();
        state_->subscribed = false;
    }
}

std::shared_ptr<BoxListenable> BoxX::listenable(std::shared_ptr<WatchableBox> box,
                                                std::optional<std::vector<Key>> keys) {
    std::optional<BoxListenable::KeySet> set;
    // Without keys there is no filter and every event counts. An empty list is different: it makes
    // an empty set, and deliver then drops every event.
    if (keys) {
        set.emplace(keys->begin(), keys->end());
    }
    return std::make_shared<BoxListenable>(std::move(box), std::move(set));
}

}  // namespace tunora::larder
