list(APPEND TUNORA_PLATFORM_SOURCES value/value.cpp value/node_pool.cpp)
