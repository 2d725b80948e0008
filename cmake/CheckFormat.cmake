# Refuses C++ under src/, tests/ and bench/ that differs from what
# clang-format makes of it with the .clang-format files of its folders.
# Run as: cmake -DCLANG_FORMAT=<tool> -DSOURCE_DIR=<checkout> -P CheckFormat.cmake
if(NOT CLANG_FORMAT OR NOT SOURCE_DIR)
  message(FATAL_ERROR "CLANG_FORMAT and SOURCE_DIR must be given")
endif()

include(${CMAKE_CURRENT_LIST_DIR}/FormatFiles.cmake)
tunora_format_files("${SOURCE_DIR}" files)
list(LENGTH files count)

execute_process(
  COMMAND ${CLANG_FORMAT} --dry-run -Werror ${files}
  RESULT_VARIABLE result
  ERROR_VARIABLE complaints)
if(NOT result EQUAL 0)
  string(REGEX MATCHALL "[^\n]*: error: [^\n]*" lines "${complaints}")
  set(unformatted)
  foreach(line IN LISTS lines)
    string(REGEX REPLACE ":[0-9]+:[0-9]+: error:.*" "" path "${line}")
    file(RELATIVE_PATH path "${SOURCE_DIR}" "${path}")
    list(APPEND unformatted "${path}")
  endforeach()
  list(REMOVE_DUPLICATES unformatted)
  list(JOIN unformatted "\n  " listed)
  message(FATAL_ERROR "Not formatted (run cmake --build --preset <preset> --target format):\n  ${listed}")
endif()
message(STATUS "${count} files formatted")
