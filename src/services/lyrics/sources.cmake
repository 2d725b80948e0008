list(APPEND SERVICES_SOURCES lyrics/lyrics.cpp lyrics/lrcnet_api.cpp lyrics/lyrics_service.cpp)
