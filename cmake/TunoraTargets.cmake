# Helpers shared by the subsystem folders.

# tunora_add_library(NAME SOURCES... LINKS...)
# A subsystem library. Its headers are included as "<folder>/<path>.h" from src/.
function(tunora_add_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINKS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src ${CMAKE_BINARY_DIR}/generated)
  target_link_libraries(${name} PUBLIC ${ARG_LINKS})
endfunction()

# tunora_add_test(NAME [GUI] SOURCES... LINKS...)
# One GoogleTest executable; every test case becomes a CTest test with the
# per-test time-out. GUI gives it a GUI application object (for QML and
# windows) instead of a core one.
function(tunora_add_test name)
  cmake_parse_arguments(ARG "GUI" "TIMEOUT" "SOURCES;LINKS" ${ARGN})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  if(ARG_GUI)
    set(test_main tunora_test_gui_main)
  else()
    set(test_main tunora_test_main)
  endif()
  target_link_libraries(${name} PRIVATE ${ARG_LINKS} tunora_test_support ${test_main} GTest::gtest GTest::gmock)
  include(GoogleTest)
  # The environment a test needs (offscreen platform, fixture folders,
  # sanitizer options) is set by tests/support/test_main.cpp, so a test
  # executable run by hand behaves as under CTest.
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT ${ARG_TIMEOUT})
endfunction()
