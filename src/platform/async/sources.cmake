list(APPEND TUNORA_PLATFORM_SOURCES async/task.cpp async/notifier.cpp async/once_per_pass.cpp async/worker_thread.cpp)
