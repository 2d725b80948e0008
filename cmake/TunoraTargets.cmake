# Helpers shared by the subsystem folders.

# tunora_add_library(NAME SOURCES... LINKS...)
# A subsystem library. Its headers are included as "<folder>/<path>.h" from src/.
function(tunora_add_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINKS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src ${CMAKE_BINARY_DIR}/generated)
  target_link_libraries(${name} PUBLIC ${ARG_LINKS})
endfunction()

# tunora_add_test(NAME SOURCES... LINKS...)
# One GoogleTest executable; every test case becomes a CTest test with the
# per-test time-out.
function(tunora_add_test name)
  cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;LINKS" ${ARGN})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LINKS} tunora_test_support tunora_test_main GTest::gtest GTest::gmock)
  include(GoogleTest)
  # The environment a test needs (offscreen platform, fixture folders,
  # sanitizer options) is set by tests/support/test_main.cpp, so a test
  # executable run by hand behaves as under CTest.
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT ${ARG_TIMEOUT})
endfunction()
