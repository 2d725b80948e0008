list(APPEND PLATFORM_TEST_SOURCES async_test.cpp once_per_pass_test.cpp worker_thread_test.cpp)
