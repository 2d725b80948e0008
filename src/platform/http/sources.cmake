list(APPEND TUNORA_PLATFORM_SOURCES
  http/http_error.cpp
  http/http_headers.cpp
  http/media_type.cpp
  http/http_wire.cpp
  http/content_decoder.cpp
  http/http_connection.cpp
  http/http_client.cpp
  http/http_server.cpp
  http/byte_range.cpp
  http/request_log.cpp)
