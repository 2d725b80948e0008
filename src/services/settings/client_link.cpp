/*
 * Adapts the settings to the client through small callables: the hook keeps a reference to the
 * client, and the history source queries SearchHistory at each call.
 */
#include "services/settings/client_link.h"

#include "devuduv/client/client.h"
#include "services/history/search_history.h"

namespace tunora::services {

SettingsManager::ContextChange refreshContextOf(devuduv::YTClient& client) {
    return [&client] { client.refreshContext(); };
}

devuduv::ClientSettings programClientSettings() {
    devuduv::ClientSettings settings = devuduv::ClientSettings::fromLarder();
    settings.searchHistory = [] { return SearchHistory::queries(); };
    return settings;
}

}  // namespace tunora::services
