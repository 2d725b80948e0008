list(APPEND SERVICES_SOURCES downloads/download_manager.cpp)
