# Rewrites the C++ files under src/, tests/ and bench/ in place with the
# .clang-format files of their folders: the `format` build target.
# Run as: cmake -DCLANG_FORMAT=<tool> -DSOURCE_DIR=<checkout> -P ApplyFormat.cmake
if(NOT CLANG_FORMAT OR NOT SOURCE_DIR)
  message(FATAL_ERROR "CLANG_FORMAT and SOURCE_DIR must be given")
endif()

include(${CMAKE_CURRENT_LIST_DIR}/FormatFiles.cmake)
tunora_format_files("${SOURCE_DIR}" files)
list(LENGTH files count)

execute_process(COMMAND ${CLANG_FORMAT} -i ${files} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${CLANG_FORMAT} failed (${result})")
endif()
message(STATUS "${count} files formatted")
