#pragma once

// WatchableBox: what the box listenable needs of a box — its change-event
// stream. The box classes implement it: watch() checks that the
// box is open (LarderError "Box has already been closed." otherwise) and gives
// the keystore's event stream, without a key filter.

#include "larder/box/box_event.h"
#include "platform/async/stream.h"

namespace tunora::larder {

class WatchableBox {
public:
    virtual ~WatchableBox() = default;
    virtual BroadcastStream<BoxEvent> watch() = 0;
};

}  // namespace tunora::larder
