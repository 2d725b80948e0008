# The now-playing page's running costs in the real program and its window:
# processor time paused and playing with synced lyrics, and 500 synced lines
# shown and followed. Release builds only; needs a display (xvfb-run). It
# stands on the playback benchmarks' rig (bench/playback.cmake).
if(CMAKE_BUILD_TYPE STREQUAL "Release" AND TARGET tunora_ui AND TARGET tunora_test_support)
  add_executable(bench_nowplaying ${CMAKE_CURRENT_LIST_DIR}/bench_nowplaying.cpp)
  target_link_libraries(bench_nowplaying PRIVATE bench_playback_rig)
endif()
