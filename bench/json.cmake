add_executable(bench_json ${CMAKE_CURRENT_LIST_DIR}/bench_json.cpp)
target_include_directories(bench_json PRIVATE ${CMAKE_CURRENT_LIST_DIR})
# rapidjson is the peer the figures are set beside; only this program uses it.
find_package(RapidJSON REQUIRED)
target_include_directories(bench_json SYSTEM PRIVATE ${RAPIDJSON_INCLUDE_DIRS})
target_link_libraries(bench_json PRIVATE tunora_platform simdjson::simdjson)
target_compile_definitions(bench_json PRIVATE TUNORA_FIXTURES="${TUNORA_SHARED_FIXTURES}")
