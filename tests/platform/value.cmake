list(APPEND PLATFORM_TEST_SOURCES value_test.cpp text_table_test.cpp text_test.cpp heap_test.cpp semantic_version_test.cpp log_test.cpp log_sink_test.cpp median_test.cpp)
