list(APPEND PLATFORM_TEST_SOURCES url_opener_test.cpp)
