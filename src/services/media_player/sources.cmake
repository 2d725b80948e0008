list(APPEND SERVICES_SOURCES media_player/media_player.cpp)
