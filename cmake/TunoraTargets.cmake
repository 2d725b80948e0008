# Helpers shared by the subsystem folders.

# The external libraries that are one target's implementation detail: linked
# PRIVATE by the target that calls them, never reaching a target above it.
# Each maps to the name docs/ARCHITECTURE.md gives it and to the header
# families it provides (read by cmake/CheckLayering.cmake).
set(TUNORA_PRIVATE_EXTERNALS
  "ZLIB::ZLIB=zlib=zlib.h"
  "simdjson::simdjson=simdjson=simdjson.h"
  "Modest::modest=Modest=modest/,myhtml/,mycss/,mycore/,myencoding/,myurl/,myfont/"
  "pugixml::pugixml=pugixml=pugixml.hpp,pugiconfig.hpp"
  CACHE INTERNAL "")

# Precompiled headers: the outside headers nearly every source includes
# (Qt's containers and QObject, QCoro's task, the standard library's
# wrappers), parsed once a target instead of once a source. Only headers from
# outside the tree go in: a source still includes what it uses, and what a
# target may include of ours is still fixed by its include path.
option(TUNORA_PRECOMPILE "Precompile the outside headers most sources include" ON)
set(TUNORA_PCH_CORE
  <QByteArray> <QHash> <QList> <QObject> <QPointer> <QString> <QStringList> <QTimer> <QVariant>
  <QCoroTask> <functional> <memory> <optional> <vector>
  CACHE INTERNAL "")
set(TUNORA_PCH_QUICK <QQmlEngine> <QQuickItem> <QQuickWindow> CACHE INTERNAL "")
set(TUNORA_PCH_TEST <gtest/gtest.h> <QSignalSpy> <QTest> CACHE INTERNAL "")

# tunora_precompile(TARGET [HEADER...]): the core set and these headers.
# Off for the fuzz builds, whose instrumentation differs by target.
function(tunora_precompile target)
  if(TUNORA_PRECOMPILE AND NOT TUNORA_FUZZ)
    target_precompile_headers(${target} PRIVATE ${TUNORA_PCH_CORE} ${ARGN})
  endif()
endfunction()

# tunora_add_library(NAME SOURCES... LINKS... PRIVATE_LINKS...)
# A subsystem library in src/<folder>/. Its headers are included as
# "<folder>/<path>.h". A target sees only its own folder and the folders of
# the targets it links (directly or through them): each target's include
# path is a folder of its own under the build tree that holds a single link,
# <folder> -> src/<folder>, so an include of a target above it or beside it
# does not compile. LINKS are the targets below it (public: their headers
# appear in its own); PRIVATE_LINKS are what only its sources call.
function(tunora_add_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINKS;PRIVATE_LINKS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR}/src ${CMAKE_CURRENT_SOURCE_DIR})
  set(view ${CMAKE_BINARY_DIR}/include/${name})
  get_filename_component(parent ${view}/${folder} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  if(NOT EXISTS ${view}/${folder})
    file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR} ${view}/${folder} SYMBOLIC)
  endif()
  target_include_directories(${name} PUBLIC ${view} ${CMAKE_BINARY_DIR}/generated)
  target_link_libraries(${name} PUBLIC ${ARG_LINKS} PRIVATE ${ARG_PRIVATE_LINKS})
  set_target_properties(${name} PROPERTIES TUNORA_FOLDER ${folder})
  tunora_precompile(${name})
  set_property(GLOBAL APPEND PROPERTY TUNORA_LIBRARIES ${name})
endfunction()

# Writes what the build links, for the layering check to compare with
# docs/ARCHITECTURE.md. Called once every library target exists.
function(tunora_write_layering_manifest path)
  get_property(libraries GLOBAL PROPERTY TUNORA_LIBRARIES)
  set(text "set(TUNORA_LIBRARIES \"${libraries}\")\n")
  string(APPEND text "set(TUNORA_PRIVATE_EXTERNALS \"${TUNORA_PRIVATE_EXTERNALS}\")\n")
  foreach(name ${libraries})
    get_target_property(folder ${name} TUNORA_FOLDER)
    get_target_property(links ${name} LINK_LIBRARIES)
    get_target_property(interface ${name} INTERFACE_LINK_LIBRARIES)
    foreach(var links interface)
      if(NOT ${var})
        set(${var} "")
      endif()
    endforeach()
    string(APPEND text "set(TUNORA_FOLDER_${name} \"${folder}\")\n")
    string(APPEND text "set(TUNORA_LINKS_${name} [==[${links}]==])\n")
    string(APPEND text "set(TUNORA_INTERFACE_${name} [==[${interface}]==])\n")
  endforeach()
  file(WRITE ${path} "${text}")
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
  tunora_precompile(${name} ${TUNORA_PCH_TEST})
  include(GoogleTest)
  # The environment a test needs (offscreen platform, fixture folders,
  # sanitizer options) is set by tests/support/test_main.cpp, so a test
  # executable run by hand behaves as under CTest.
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT ${ARG_TIMEOUT})
endfunction()
