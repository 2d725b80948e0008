# The real program's start: start to first frame and idle resident memory,
# against a loopback fake of the music service. Release builds only.
if(CMAKE_BUILD_TYPE STREQUAL "Release" AND TARGET tunora_test_support)
  add_executable(bench_startup ${CMAKE_CURRENT_LIST_DIR}/bench_startup.cpp)
  target_link_libraries(bench_startup PRIVATE tunora_test_support)
  target_compile_definitions(bench_startup PRIVATE TUNORA_PROGRAM="$<TARGET_FILE:tunora>")
  add_dependencies(bench_startup tunora)
endif()
