#pragma once

// PlayerSettingsCubit: the holder of the player settings page. It follows
// the settings service (SettingsManager in sl()) and publishes Success on
// every notification until it is closed; it holds no data. Without a
// registered settings service it publishes Success once and follows
// nothing.

#include "app/holders/page_cubit.h"
#include "platform/async/notifier.h"

#include <memory>

namespace tunora::services {
class SettingsManager;
}

namespace tunora::app {

class PlayerSettingsCubit : public tunora::app::PageCubit {
    Q_OBJECT
    QML_ELEMENT

  public:
    explicit PlayerSettingsCubit(QObject* parent = nullptr);
    ~PlayerSettingsCubit() override;

  protected:
    void closing() override;

  private:
    void stopListening();

    services::SettingsManager* settings_ = nullptr;
    ChangeNotifier::Token listener_ = 0;
};

}  // namespace tunora::app
