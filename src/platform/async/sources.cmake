list(APPEND TUNORA_PLATFORM_SOURCES async/task.cpp async/notifier.cpp)
