#include "services/settings/client_link.h"

#include "devuduv/client/client.h"

namespace tunora::services {

SettingsManager::ContextChange refreshContextOf(devuduv::YTClient& client) {
    return [&client] { client.refreshContext(); };
}

}  // namespace tunora::services
