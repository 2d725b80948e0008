# The Settings tab's root page: its rows and its holder.
tunora_add_page(
  SOURCES settings_system_cubit.cpp
  QML SettingsPage.qml)
