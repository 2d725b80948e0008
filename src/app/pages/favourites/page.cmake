# The favourites page: its holder and the page.
tunora_add_page(
  SOURCES favourites_cubit.cpp
  QML FavouritesPage.qml)
