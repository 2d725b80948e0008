# The page of a playlist of the user's: its holder and the page.
tunora_add_page(
  SOURCES playlist_details_cubit.cpp
  QML PlaylistDetailsPage.qml)
