list(APPEND TUNORA_PLATFORM_SOURCES core/error.cpp core/log.cpp core/text.cpp)
