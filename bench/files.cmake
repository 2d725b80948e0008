# The user's files in the real program and its window: a large backup
# restored with the downloads page open, and the download pages with many
# downloads while transfers report progress. Release builds only; both need
# a display (xvfb-run). They stand on the playback benchmarks' rig
# (bench/playback.cmake).
if(CMAKE_BUILD_TYPE STREQUAL "Release" AND TARGET tunora_ui AND TARGET tunora_test_support)
  foreach(bench bench_restore bench_download_pages)
    add_executable(${bench} ${CMAKE_CURRENT_LIST_DIR}/${bench}.cpp)
    target_link_libraries(${bench} PRIVATE bench_playback_rig)
  endforeach()
endif()
