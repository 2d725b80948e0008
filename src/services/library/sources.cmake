list(APPEND SERVICES_SOURCES library/library_service.cpp library/favourites.cpp library/song_records.cpp)
