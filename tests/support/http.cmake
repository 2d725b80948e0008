list(APPEND TEST_SUPPORT_SOURCES fake_http_server.cpp)
