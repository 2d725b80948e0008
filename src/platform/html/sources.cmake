list(APPEND TUNORA_PLATFORM_SOURCES html/html_document.cpp)
