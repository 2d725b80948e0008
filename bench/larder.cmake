add_executable(bench_larder ${CMAKE_CURRENT_LIST_DIR}/bench_larder.cpp)
target_link_libraries(bench_larder PRIVATE larder)
