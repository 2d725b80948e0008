# The player settings page: a title and, in this system, no rows.
tunora_add_page(
  SOURCES player_settings_cubit.cpp
  QML PlayerSettingsPage.qml)
