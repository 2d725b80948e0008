#pragma once

// BoxEventNotifier: turns a box's changes into a broadcast stream of
// BoxEvent. Each subscriber gets only the events sent after it
// subscribed, later on the event loop (never inside the store call that sent
// them), in the order sent; with no subscriber, events are dropped.
//
// A handle: copies share one stream. After close() subscribers get the end of
// the stream and nothing after it; events sent after close() are dropped (a
// rollback of a write that was pending when its box closed sends nothing).

#include "larder/box/box_event.h"
#include "platform/async/stream.h"

#include <vector>

namespace tunora::larder {

class Frame;

class BoxEventNotifier {
public:
    BoxEventNotifier() = default;

    // An event with the frame's key and value (null for a deletion).
    void notify(const Frame& frame);
    void notify(Key key, Value value);
    // The events of many changes at once, in order, as one delivery on the
    // loop: the changes of a batch of writes, which would otherwise post one
    // delivery each.
    void notifyAll(std::vector<BoxEvent> events);

    BroadcastStream<BoxEvent> watch() const { return stream_; }
    void close() { stream_.close(); }
    bool isClosed() const { return stream_.isClosed(); }
    bool hasListener() const { return stream_.hasListener(); }

private:
    BroadcastStream<BoxEvent> stream_;
};

}  // namespace tunora::larder
