add_executable(bench_fuzzy ${CMAKE_CURRENT_LIST_DIR}/bench_fuzzy.cpp)
target_include_directories(bench_fuzzy PRIVATE ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(bench_fuzzy PRIVATE tunora_platform)
