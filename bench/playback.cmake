# The playback road through the real program and its window: time from a tap
# to first audio, resident memory over a soak of songs played in a row, and
# the bytes asked of the media host per song. The timings mean something in
# Release builds only, so they are built there; the byte counts do not depend
# on the build. All need a display (xvfb-run).
if(TARGET tunora_ui AND TARGET tunora_test_support)
  add_library(bench_playback_rig STATIC
    ${CMAKE_CURRENT_LIST_DIR}/playback_rig.cpp
    ${PROJECT_SOURCE_DIR}/tests/app/e2e_kit.cpp)
  target_include_directories(bench_playback_rig PUBLIC
    ${CMAKE_CURRENT_LIST_DIR} ${PROJECT_SOURCE_DIR}/tests/app ${PROJECT_SOURCE_DIR}/tests/youtube_unspool)
  target_link_libraries(bench_playback_rig PUBLIC tunora_ui tunora_test_support)
  target_compile_definitions(bench_playback_rig PRIVATE
    TUNORA_E2E_SCREENSHOTS="${CMAKE_CURRENT_BINARY_DIR}/screenshots")
  set(playback_benches bench_song_bytes)
  if(CMAKE_BUILD_TYPE STREQUAL "Release")
    list(APPEND playback_benches bench_first_audio bench_playback_soak)
  endif()
  foreach(bench ${playback_benches})
    add_executable(${bench} ${CMAKE_CURRENT_LIST_DIR}/${bench}.cpp)
    target_link_libraries(${bench} PRIVATE bench_playback_rig)
  endforeach()
endif()
