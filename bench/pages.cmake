# The pages' lists through the real program and its window: first rows, frame
# times while flicking and resident memory of the music service's pages and
# of the saved pages. Release builds only; both need a display (xvfb-run).
# They stand on the playback benchmarks' rig (bench/playback.cmake).
if(CMAKE_BUILD_TYPE STREQUAL "Release" AND TARGET tunora_ui AND TARGET tunora_test_support)
  add_library(bench_page_rig STATIC ${CMAKE_CURRENT_LIST_DIR}/page_rig.cpp)
  target_include_directories(bench_page_rig PUBLIC ${CMAKE_CURRENT_LIST_DIR})
  target_link_libraries(bench_page_rig PUBLIC bench_playback_rig)
  foreach(bench bench_music_pages bench_saved_pages)
    add_executable(${bench} ${CMAKE_CURRENT_LIST_DIR}/${bench}.cpp)
    target_link_libraries(${bench} PRIVATE bench_page_rig)
  endforeach()
endif()
