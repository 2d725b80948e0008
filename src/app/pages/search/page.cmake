# The search page: its holder, the rows of its results, the page and its parts.
tunora_add_page(
  SOURCES search_cubit.cpp search_rows_model.cpp
  QML SearchRow.qml SearchPage.qml)
