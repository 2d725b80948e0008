list(APPEND PLATFORM_TEST_SOURCES http_wire_test.cpp http_client_test.cpp http_server_test.cpp)
