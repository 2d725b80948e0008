/*
 * Reports success as soon as load() runs, since there is nothing to fetch.
 */
#include "app/pages/settings/settings_system_cubit.h"

namespace tunora::app {

SettingsSystemCubit::SettingsSystemCubit(QObject* parent) : PageCubit("SettingsSystemCubit", parent) {}

void SettingsSystemCubit::load() { publishSuccess(); }

}  // namespace tunora::app
