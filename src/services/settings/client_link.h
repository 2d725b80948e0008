#pragma once

// Where the settings reach the music-service client. The client builds its
// request context ("hl", "gl") from "LANGUAGE" and "LOCATION" of the
// "SETTINGS" box, which SettingsManager writes; after either changes the
// client must rebuild its context; its history suggestions are the search
// history the services keep. This is the one place that ties the two.

#include "services/settings/settings_manager.h"

namespace tunora::devuduv {
class YTClient;
struct ClientSettings;
}  // namespace tunora::devuduv

namespace tunora::services {

// The hook for SettingsManager's constructor: rebuilds the request context
// of `client`, which must outlive the settings manager.
SettingsManager::ContextChange refreshContextOf(devuduv::YTClient& client);

// The settings the program's client is made with: the language and location
// of the "SETTINGS" box (ClientSettings::fromLarder()) and the past queries
// of SearchHistory, each read when the client asks.
devuduv::ClientSettings programClientSettings();

}  // namespace tunora::services
