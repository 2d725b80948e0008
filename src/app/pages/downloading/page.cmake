# The downloading page: its holder, the page and its theme.
tunora_add_page(
  SOURCES downloading_cubit.cpp
  QML DownloadingPage.qml)
