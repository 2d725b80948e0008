list(APPEND TUNORA_PLATFORM_SOURCES core/error.cpp core/heap.cpp core/lasting_text.cpp core/log.cpp core/log_sink.cpp core/text.cpp core/text_blocks.cpp core/semantic_version.cpp)
