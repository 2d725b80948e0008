# The library page, the Saved section's root: its holder, the page and its card.
tunora_add_page(
  SOURCES library_cubit.cpp
  QML LibraryCard.qml LibraryPage.qml
  SINGLETONS LibraryTheme.qml)
