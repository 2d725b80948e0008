list(APPEND TUNORA_PLATFORM_SOURCES fs/random_access_file.cpp)
