# The static analyser over src/, run by CTest (tests/analysis/):
#   cmake -DCPPCHECK=<tool> -DSOURCE_DIR=<checkout> -DSUPPRESSIONS=<list>
#         -DLIBRARY=<cfg> -P cmake/CheckAnalysis.cmake
# Fails on any finding that the suppressions list (each entry with its reason)
# does not name. The project's own headers are read (-I src); Qt's and the
# system's are not, which keeps the run to about a minute on two cores.
cmake_minimum_required(VERSION 3.25)
if(NOT CPPCHECK OR NOT SOURCE_DIR OR NOT SUPPRESSIONS OR NOT LIBRARY)
  message(FATAL_ERROR "CPPCHECK, SOURCE_DIR, SUPPRESSIONS and LIBRARY must be given")
endif()
cmake_host_system_information(RESULT jobs QUERY NUMBER_OF_LOGICAL_CORES)

execute_process(
  COMMAND ${CPPCHECK} --enable=warning,performance,portability --std=c++20 --language=c++
    --library=qt --library=${LIBRARY} -I src -j ${jobs} --quiet --inline-suppr
    --suppressions-list=${SUPPRESSIONS} --error-exitcode=1
    "--template={file}:{line}: {severity}: {id}: {message}" src
  WORKING_DIRECTORY ${SOURCE_DIR}
  RESULT_VARIABLE result
  OUTPUT_VARIABLE out
  ERROR_VARIABLE findings)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cppcheck found (mend it, or list it with its reason in ${SUPPRESSIONS}):\n${findings}${out}")
endif()
message(STATUS "cppcheck: no findings over src/")
