add_executable(bench_downloads ${CMAKE_CURRENT_LIST_DIR}/bench_downloads.cpp)
target_include_directories(bench_downloads PRIVATE ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(bench_downloads PRIVATE services)
