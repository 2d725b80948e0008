# The home page: its holder, the page, its chips row and the support dialog.
tunora_add_page(
  SOURCES home_cubit.cpp
  QML HomePage.qml HomeChips.qml SupportDialog.qml)
