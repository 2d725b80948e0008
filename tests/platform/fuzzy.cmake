list(APPEND PLATFORM_TEST_SOURCES fuzzy_test.cpp)
