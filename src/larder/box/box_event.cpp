#include "larder/box/box_event.h"

#include "larder/binary/frame.h"
#include "larder/box/box_event_notifier.h"
#include "larder/util/next_turn.h"
#include "larder/util/value_util.h"

#include <typeinfo>

namespace tunora::larder {

std::size_t BoxEvent::hash() const noexcept { return typeid(BoxEvent).hash_code() ^ key.hash() ^ hashValue(value); }

QString BoxEvent::toString() const {
    return QStringLiteral("BoxEvent(key: %1, value: %2)").arg(key.toString(), valueToString(value));
}

void BoxEventNotifier::notify(const Frame& frame) {
    // Nobody to tell: spare the copies of key and value.
    if (!stream_.hasListener()) {
        return;
    }
    notify(frame.key(), frame.value());
}

void BoxEventNotifier::notify(Key key, Value value) {
    if (stream_.isClosed()) {
        return;
    }
    if (stream_.hasListener()) {
        // The listeners see a write's change before the writes awaited after
        // it end, as they would were every append a pass of its own.
        ChainedTurn::holdBack();
    }
    stream_.add(BoxEvent{std::move(key), std::move(value)});
}

void BoxEventNotifier::notifyAll(std::vector<BoxEvent> events) {
    if (stream_.isClosed() || events.empty()) {
        return;
    }
    if (stream_.hasListener()) {
        ChainedTurn::holdBack();
    }
    stream_.addAll(std::move(events));
}

}  // namespace tunora::larder
