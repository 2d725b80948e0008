add_executable(bench_http ${CMAKE_CURRENT_LIST_DIR}/bench_http.cpp)
target_link_libraries(bench_http PRIVATE tunora_platform)
