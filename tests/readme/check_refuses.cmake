# The README check on scratch trees: each case a source line, the README's
# table rows, and the words the check must say (empty when the tree passes).
cmake_minimum_required(VERSION 3.25)

set(cases
  "all listed|qgetenv(\"TUNORA_A\")|`TUNORA_A`|"
  "wrapper read|environment(\"TUNORA_A\")|`TUNORA_B`|TUNORA_A (read in src/reader.cpp) has no row"
  "Qt variable read|qEnvironmentVariableIsSet(\"QT_X\")|`TUNORA_B`|QT_X (read in src/reader.cpp) has no row"
  "row nobody reads|getenv(\"TUNORA_A\")|`TUNORA_A`&`TUNORA_GONE`|TUNORA_GONE has a row, but no source"
  "Qt's own row may stay|getenv(\"TUNORA_A\")|`TUNORA_A`&`QT_LOGGING_RULES`|")
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" case "${case}")
  list(GET case 0 name)
  list(GET case 1 call)
  list(GET case 2 rows)
  list(GET case 3 expected)
  file(REMOVE_RECURSE ${SCRATCH})
  file(WRITE ${SCRATCH}/src/reader.cpp "void f() { ${call}; }\n")
  string(REPLACE "&" ";" rows "${rows}")
  set(table "# Scratch\n\n## Environment variables\n\n| variable | what |\n|---|---|\n")
  foreach(row IN LISTS rows)
    string(APPEND table "| ${row} | something |\n")
  endforeach()
  file(WRITE ${SCRATCH}/README.md "${table}\n## Next\n\n| `TUNORA_ELSEWHERE` | not the table |\n")
  execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${SCRATCH} -P ${CHECK}
                  RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE out)
  string(REGEX REPLACE "[ \n]+" " " flat "${out}")
  if(expected STREQUAL "")
    if(NOT code EQUAL 0)
      message(FATAL_ERROR "${name}: the check refused a tree it should pass:\n${out}")
    endif()
  else()
    string(FIND "${flat}" "${expected}" at)
    if(code EQUAL 0 OR at EQUAL -1)
      message(FATAL_ERROR "${name}: the check should refuse with \"${expected}\":\n${out}")
    endif()
  endif()
endforeach()
list(LENGTH cases count)
message(STATUS "${count} cases judged as expected")
