# The music-service settings page: its holder and the page.
tunora_add_page(
  SOURCES devuduv_cubit.cpp
  QML DEVuduvPage.qml)
