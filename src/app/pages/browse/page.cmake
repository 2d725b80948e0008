# The browse page: its holder, the page and its header card.
tunora_add_page(
  SOURCES browse_cubit.cpp
  QML BrowseHeader.qml BrowsePage.qml)
