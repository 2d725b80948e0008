#pragma once

// Event streams.
//
// BroadcastStream<T>: add() queues an event for the subscribers present at that
// moment; each is delivered later, from the event loop, in the order added
// (across all streams, since every delivery is one posted call). A subscriber
// that cancels before a delivery does not get it; one that subscribes after
// an add() does not get that event.
//
// ValueStream<T>: a broadcast stream that holds its latest value and replays
// it (asynchronously, ahead of later events) to each new subscriber.
//
// combineLatest(a, b, f): a ValueStream of f(latestA, latestB), emitted once
// both sources have a value and on every later value of either.
//
// Streams are handles: copies share one stream. Subscription is move-only and
// cancels itself when destroyed, so an owner that dies stops listening. A
// listener that throws is logged; the others still get the event.

#include "platform/async/task.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace tunora {

namespace detail {
void logListenerFailure(std::exception_ptr error) noexcept;

// What a Subscription needs of a stream, whatever its event type.
struct Cancellable {
    virtual ~Cancellable() = default;
    virtual void cancel(std::uint64_t id) = 0;
};
}  // namespace detail

class Subscription {
  public:
    Subscription() = default;
    Subscription(std::weak_ptr<detail::Cancellable> stream, std::uint64_t id)
        : stream_(std::move(stream)), id_(id) {}
    Subscription(Subscription&& other) noexcept
        : stream_(std::move(other.stream_)), id_(std::exchange(other.id_, 0)) {}
    Subscription& operator=(Subscription&& other) noexcept {
        if (this != &other) {
            cancel();
            stream_ = std::move(other.stream_);
            id_ = std::exchange(other.id_, 0);
        }
        return *this;
    }
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;
    ~Subscription() { cancel(); }

    void cancel() {
        if (id_ != 0) {
            if (auto s = stream_.lock()) {
                s->cancel(id_);
            }
            id_ = 0;
        }
    }
    bool isActive() const { return id_ != 0 && !stream_.expired(); }

  private:
    std::weak_ptr<detail::Cancellable> stream_;
    std::uint64_t id_ = 0;
};

template <typename T>
class BroadcastStream {
  public:
    using Listener = std::function<void(const T&)>;
    using DoneListener = std::function<void()>;

    BroadcastStream() : state_(std::make_shared<State>()) {}

    // `onDone` runs once, after the last event, when the stream is closed.
    // A replaying stream (ValueStream) also gives a new subscriber its latest
    // value, on the next turn of the loop.
    Subscription listen(Listener listener, DoneListener onDone = {}) {
        const bool closed = state_->closed;
        auto [subscription, sub] = subscribe(std::move(listener), std::move(onDone));
        if (state_->replays && state_->latest && !closed) {
            postToLoop([sub = sub, replay = *state_->latest] { deliver(*sub, replay); });
        }
        return std::move(subscription);
    }

    // ProgramError after close().
    void add(T event) {
        if (state_->closed) {
            throw ProgramError(QStringLiteral("Cannot add new events after calling close"));
        }
        if (state_->replays) {
            state_->latest = event;
        }
        // The snapshot fixes who gets this event: the subscribers present now.
        if (state_->subscribers.empty()) {
            return;
        }
        auto delivery = std::make_shared<std::pair<T, std::vector<std::shared_ptr<Subscriber>>>>(
            std::move(event), state_->subscribers);
        postToLoop([delivery] {
            for (const auto& sub : delivery->second) {
                deliver(*sub, delivery->first);
            }
        });
    }

    // add() of each event in turn, delivered as one call on the loop rather
    // than one per event: the subscribers present now get every event, in
    // order, before anything posted after this call. ProgramError after
    // close().
    void addAll(std::vector<T> events) {
        if (state_->closed) {
            throw ProgramError(QStringLiteral("Cannot add new events after calling close"));
        }
        if (events.empty()) {
            return;
        }
        if (state_->replays) {
            state_->latest = events.back();
        }
        if (state_->subscribers.empty()) {
            return;
        }
        auto delivery =
            std::make_shared<std::pair<std::vector<T>, std::vector<std::shared_ptr<Subscriber>>>>(
                std::move(events), state_->subscribers);
        postToLoop([delivery] {
            for (const T& event : delivery->first) {
                for (const auto& sub : delivery->second) {
                    deliver(*sub, event);
                }
            }
        });
    }

    // Ends the stream: the present subscribers get their done call after the
    // events already sent, and leave. Closing twice does nothing.
    void close() {
        if (state_->closed) {
            return;
        }
        state_->closed = true;
        auto subscribers = std::move(state_->subscribers);
        state_->subscribers.clear();
        if (!subscribers.empty()) {
            postToLoop([subscribers = std::move(subscribers)] {
                for (const auto& sub : subscribers) {
                    finish(*sub);
                }
            });
        }
    }

    bool isClosed() const { return state_->closed; }
    bool hasListener() const { return !state_->subscribers.empty(); }
    // The subscriptions neither cancelled nor ended by close().
    std::size_t listenerCount() const { return state_->subscribers.size(); }

  protected:
    struct Subscriber {
        std::uint64_t id = 0;
        bool cancelled = false;
        Listener fn;
        DoneListener onDone;
    };

    static void finish(Subscriber& sub) {
        if (sub.cancelled || !sub.onDone) {
            return;
        }
        sub.cancelled = true;
        try {
            sub.onDone();
        } catch (...) {
            detail::logListenerFailure(std::current_exception());
        }
    }

    // One stream's shared state. `replays`, `latest` and `kept` serve
    // ValueStream only: add() and listen() are the base's, so a ValueStream
    // used through a BroadcastStream reference still keeps and replays.
    struct State : detail::Cancellable {
        std::vector<std::shared_ptr<Subscriber>> subscribers;
        std::uint64_t nextId = 1;
        bool closed = false;
        bool replays = false;
        std::optional<T> latest;
        std::vector<Subscription> kept;

        void cancel(std::uint64_t id) override {
            for (auto it = subscribers.begin(); it != subscribers.end(); ++it) {
                if ((*it)->id == id) {
                    (*it)->cancelled = true;
                    subscribers.erase(it);
                    return;
                }
            }
        }
    };

    explicit BroadcastStream(std::shared_ptr<State> state) : state_(std::move(state)) {}

    // A subscriber of a closed stream gets only its done call.
    std::pair<Subscription, std::shared_ptr<Subscriber>> subscribe(Listener listener,
                                                                   DoneListener onDone = {}) {
        auto sub = std::make_shared<Subscriber>();
        sub->id = state_->nextId++;
        sub->fn = std::move(listener);
        sub->onDone = std::move(onDone);
        if (state_->closed) {
            postToLoop([sub] { finish(*sub); });
            return {Subscription(), sub};
        }
        state_->subscribers.push_back(sub);
        return {Subscription(std::weak_ptr<detail::Cancellable>(state_), sub->id), sub};
    }

    static void deliver(const Subscriber& sub, const T& event) {
        if (sub.cancelled) {
            return;
        }
        try {
            sub.fn(event);
        } catch (...) {
            detail::logListenerFailure(std::current_exception());
        }
    }

    std::shared_ptr<State> state_;
};

template <typename T>
class ValueStream : public BroadcastStream<T> {
    using Base = BroadcastStream<T>;
    using typename Base::State;

  public:
    ValueStream() { this->state_->replays = true; }
    explicit ValueStream(T seed) : ValueStream() { this->state_->latest = std::move(seed); }

    bool hasValue() const { return this->state_->latest.has_value(); }
    // The latest value; ProgramError when there is none yet.
    const T& value() const {
        if (!this->state_->latest) {
            throw ProgramError(QStringLiteral("The value stream has no value yet"));
        }
        return *this->state_->latest;
    }

  private:
    template <typename A, typename B, typename F>
    friend auto combineLatest(ValueStream<A> a, ValueStream<B> b, F combine);

    // A handle that does not keep the stream alive.
    std::weak_ptr<State> weak() const { return this->state_; }
    static std::optional<ValueStream> lock(const std::weak_ptr<State>& weak) {
        if (auto s = weak.lock()) {
            ValueStream stream;
            stream.state_ = std::move(s);
            return stream;
        }
        return std::nullopt;
    }
    void keep(Subscription subscription) { this->state_->kept.push_back(std::move(subscription)); }
};

template <typename A, typename B, typename F>
auto combineLatest(ValueStream<A> a, ValueStream<B> b, F combine) {
    using R = std::decay_t<std::invoke_result_t<F, const A&, const B&>>;
    struct Inputs {
        std::optional<A> a;
        std::optional<B> b;
    };
    ValueStream<R> out;
    auto inputs = std::make_shared<Inputs>();
    // The output owns its subscriptions to the sources; the sources' listeners
    // hold the output weakly, so nothing keeps it alive but its own handles.
    auto emitLatest = [inputs, combine = std::move(combine), weak = out.weak()] {
        if (inputs->a && inputs->b) {
            if (auto o = ValueStream<R>::lock(weak)) {
                o->add(combine(*inputs->a, *inputs->b));
            }
        }
    };
    out.keep(a.listen([inputs, emitLatest](const A& v) {
        inputs->a = v;
        emitLatest();
    }));
    out.keep(b.listen([inputs, emitLatest](const B& v) {
        inputs->b = v;
        emitLatest();
    }));
    return out;
}

}  // namespace tunora
