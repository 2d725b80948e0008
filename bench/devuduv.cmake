add_executable(bench_devuduv_parse ${CMAKE_CURRENT_LIST_DIR}/bench_devuduv_parse.cpp)
target_include_directories(bench_devuduv_parse PRIVATE ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(bench_devuduv_parse PRIVATE devuduv simdjson::simdjson)
target_compile_definitions(bench_devuduv_parse PRIVATE TUNORA_FIXTURES="${TUNORA_SHARED_FIXTURES}")
