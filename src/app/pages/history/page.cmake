# The history page: its holder and the page.
tunora_add_page(
  SOURCES history_cubit.cpp
  QML HistoryPage.qml)
