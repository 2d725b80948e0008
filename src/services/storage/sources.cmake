list(APPEND SERVICES_SOURCES storage/music_file_name.cpp storage/backup_document.cpp storage/file_storage.cpp)
