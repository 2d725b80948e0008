/*
 * Registers one listener on the settings service and ties its removal to both closing() and the
 * destructor, whichever comes first.
 */
#include "app/pages/player_settings/player_settings_cubit.h"

#include "app/registry/service_locator.h"
#include "services/settings/settings_manager.h"

namespace tunora::app {

PlayerSettingsCubit::PlayerSettingsCubit(QObject* parent) : PageCubit("PlayerSettingsCubit", parent) {
    if (sl().has<services::SettingsManager>()) {
        settings_ = &sl().get<services::SettingsManager>();
        listener_ = settings_->addListener([this] { publishSuccess(); });
    }
    publishSuccess();
}

PlayerSettingsCubit::~PlayerSettingsCubit() { stopListening(); }

void PlayerSettingsCubit::closing() { stopListening(); }

// Clearing settings_ turns a second call into a no-op, so the destructor can follow closing().
void PlayerSettingsCubit::stopListening() {
    if (settings_ != nullptr) {
        settings_->removeListener(listener_);
        settings_ = nullptr;
    }
}

}  // namespace tunora::app
