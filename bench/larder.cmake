add_executable(bench_larder ${CMAKE_CURRENT_LIST_DIR}/bench_larder.cpp)
target_link_libraries(bench_larder PRIVATE larder)

# The store on real files beside SQLite and LevelDB doing the same work; only
# this program uses them. LevelDB is found by hand: the package's CMake file
# asks for the static library's own dependencies, which the shared one has
# already.
find_package(SQLite3 REQUIRED)
find_path(LEVELDB_INCLUDE_DIR leveldb/db.h REQUIRED)
find_library(LEVELDB_LIBRARY leveldb REQUIRED)
add_executable(bench_larder_store ${CMAKE_CURRENT_LIST_DIR}/bench_larder_store.cpp)
target_include_directories(bench_larder_store SYSTEM PRIVATE ${LEVELDB_INCLUDE_DIR})
target_link_libraries(bench_larder_store PRIVATE larder SQLite::SQLite3 ${LEVELDB_LIBRARY})

# A restore's write of many records with the window's followers of the box
# alive: the longest stall of the loop. Needs the QML providers.
if(TARGET tunora_ui_views AND TARGET tunora_test_support)
  add_executable(bench_box_listeners ${CMAKE_CURRENT_LIST_DIR}/bench_box_listeners.cpp)
  target_link_libraries(bench_box_listeners PRIVATE tunora_ui_views tunora_test_support)
endif()
