add_executable(bench_resolution ${CMAKE_CURRENT_LIST_DIR}/bench_resolution.cpp)
target_include_directories(bench_resolution PRIVATE ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(bench_resolution PRIVATE youtube_unspool simdjson::simdjson)
target_compile_definitions(bench_resolution PRIVATE TUNORA_FIXTURES="${TUNORA_SHARED_FIXTURES}")
