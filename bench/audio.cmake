# The audio chain's figures: time to first audio, relay throughput through the
# bridge, resident memory while a long stream plays. Release builds only: the
# numbers of a debug or sanitizer build mean nothing.
if(CMAKE_BUILD_TYPE STREQUAL "Release" AND TARGET tunora_test_support)
  add_executable(bench_audio ${CMAKE_CURRENT_LIST_DIR}/bench_audio.cpp)
  target_include_directories(bench_audio PRIVATE ${PROJECT_SOURCE_DIR}/tests/youtube_unspool)
  target_link_libraries(bench_audio PRIVATE youtube_unspool tunora_test_support)
endif()
