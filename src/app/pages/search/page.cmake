# The search page: its holder, the page and its parts.
tunora_add_page(
  SOURCES search_cubit.cpp
  QML SearchSection.qml SearchPage.qml
  SINGLETONS SearchTheme.qml)
