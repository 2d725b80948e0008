list(APPEND PLATFORM_TEST_SOURCES async_test.cpp)
