/*
 * Closes the token's box if it is open, running the event loop until the closing task ends.
 */
#include "support/catalogue_fakes.h"

#include "larder/larder.h"
#include "support/event_loop.h"

namespace tunora::services::test {

void closeTokenBox() {
    if (larder::Larder().isBoxOpen(QStringLiteral("SPOTIFY_TOKEN"))) {
        tunora::test::run(larder::Larder().box(QStringLiteral("SPOTIFY_TOKEN"))->close());
    }
}

}  // namespace tunora::services::test
