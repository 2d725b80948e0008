# The chip page: the shelves behind one chip of the home feed.
tunora_add_page(
  SOURCES chip_cubit.cpp
  QML ChipPage.qml)
