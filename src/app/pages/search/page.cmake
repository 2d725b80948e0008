# The search page: its holder and history record, the page and its parts.
tunora_add_page(
  SOURCES search_history.cpp search_cubit.cpp
  QML SearchSection.qml SearchPage.qml
  SINGLETONS SearchTheme.qml)
