#pragma once

// Where the settings reach the music-service client. The client builds its
// request context ("hl", "gl") from "LANGUAGE" and "LOCATION" of the
// "SETTINGS" box, which SettingsManager writes; after either changes the
// client must rebuild its context. This is the one place that ties the two.

#include "services/settings/settings_manager.h"

namespace tunora::devuduv {
class YTClient;
}

namespace tunora::services {

// The hook for SettingsManager's constructor: rebuilds the request context
// of `client`, which must outlive the settings manager.
SettingsManager::ContextChange refreshContextOf(devuduv::YTClient& client);

}  // namespace tunora::services
