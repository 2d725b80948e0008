list(APPEND TUNORA_PLATFORM_SOURCES fuzzy/fuzzy.cpp fuzzy/edit_ops.cpp)
