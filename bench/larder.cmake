add_executable(bench_larder ${CMAKE_CURRENT_LIST_DIR}/bench_larder.cpp)
target_link_libraries(bench_larder PRIVATE larder)

# The store on real files beside SQLite doing the same work.
find_package(SQLite3 REQUIRED)
add_executable(bench_larder_store ${CMAKE_CURRENT_LIST_DIR}/bench_larder_store.cpp)
target_link_libraries(bench_larder_store PRIVATE larder SQLite::SQLite3)
