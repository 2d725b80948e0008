# The backup and restore page: its holder, the page and the part selector.
tunora_add_page(
  SOURCES backup_storage_cubit.cpp
  QML BackupStoragePage.qml BackupSelector.qml)
