# Refuses C++ under src/, tests/ and bench/ that differs from what
# clang-format makes of it with the .clang-format files of its folders.
# Run as: cmake -DCLANG_FORMAT=<tool> -DSOURCE_DIR=<checkout> -P CheckFormat.cmake
# With -DAPPLY=ON it rewrites those files in place instead (the `format`
# build target), so the check and the target never disagree on the set.
if(NOT CLANG_FORMAT OR NOT SOURCE_DIR)
  message(FATAL_ERROR "CLANG_FORMAT and SOURCE_DIR must be given")
endif()

set(files)
foreach(folder src tests bench)
  file(GLOB_RECURSE found LIST_DIRECTORIES false
    "${SOURCE_DIR}/${folder}/*.cpp" "${SOURCE_DIR}/${folder}/*.h")
  list(APPEND files ${found})
endforeach()
list(LENGTH files count)
if(count EQUAL 0)
  message(FATAL_ERROR "no C++ files found under ${SOURCE_DIR}")
endif()

if(APPLY)
  execute_process(COMMAND ${CLANG_FORMAT} -i ${files} RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${CLANG_FORMAT} failed (${result})")
  endif()
  message(STATUS "${count} files formatted")
  return()
endif()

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
