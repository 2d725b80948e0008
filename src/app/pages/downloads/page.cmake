# The downloads page: its holder, the page and its theme.
tunora_add_page(
  SOURCES downloads_cubit.cpp
  QML DownloadsPage.qml)
