# The privacy page: the two history switches and their deletes.
tunora_add_page(
  SOURCES privacy_cubit.cpp
  QML PrivacyPage.qml)
