# The naming and token check on small scratch trees, case by case: the files
# of the tree, the pending list, and the words the check must say (empty when
# the tree passes).
cmake_minimum_required(VERSION 3.25)

set(allowed "\"transparent\"\n")
# Each case: name | files as path=content, joined by "&" | pending entries | expected words.
set(cases
  "same name in two folders|src/app/views/Tile.qml=Item {}&src/app/windows/Tile.qml=Item {}||src/app/windows/Tile.qml: its name is taken by src/app/views/Tile.qml"
  "build files may repeat|src/app/pages/a/page.cmake=x&src/app/pages/b/page.cmake=x||"
  "hex colour|src/app/pages/a/A.qml=Rectangle { color: \"#ff0000\" }||src/app/pages/a/A.qml:1: Rectangle { color: \"#ff0000\" }: a colour or size of its own"
  "rgba colour|src/app/pages/a/A.qml=Item { property color c: Qt.rgba(1, 0, 0, 1) }||src/app/pages/a/A.qml:1:"
  "named colour|src/app/pages/a/A.qml=Text { color: \"red\" }||src/app/pages/a/A.qml:1:"
  "allowed text|src/app/pages/a/A.qml=Rectangle { color: \"transparent\" }||"
  "size literal|src/app/pages/a/A.qml=Column { spacing: 8 }||src/app/pages/a/A.qml:1: Column { spacing: 8 }"
  "size in an expression|src/app/pages/a/A.qml=Item { width: parent.width - 16 }||src/app/pages/a/A.qml:1:"
  "theme constant|src/app/pages/a/ATheme.qml=pragma Singleton\nQtObject { readonly property int chipPaddingX: 16 }||src/app/pages/a/ATheme.qml:2:"
  "page constant|src/app/pages/a/A.qml=Item {\n    readonly property int pictureSize: 50\n    width: pictureSize\n}||"
  "page constant used as a size|src/app/pages/a/A.qml=Item {\n    readonly property int pictureSize: 50\n    width: 50\n}||src/app/pages/a/A.qml:3:"
  "factors and tokens pass|src/app/pages/a/A.qml=Item { width: 2 * AppTheme.spacing, radius: height / 2, height: 0 }||"
  "second statement of a line|src/app/pages/a/A.qml=Item { width: AppTheme.spacing, height: 40 }||src/app/pages/a/A.qml:1:"
  "outside pages passes|src/app/views/V.qml=Column { spacing: 8 }||"
  "pending file passes|src/app/pages/a/A.qml=Column { spacing: 8 }|src/app/pages/a/A.qml|"
  "pending file without literals|src/app/pages/a/A.qml=Column { spacing: AppTheme.spacing }|src/app/pages/a/A.qml|src/app/pages/a/A.qml: listed in"
  "pending file gone|src/app/pages/a/A.qml=Item {}|src/app/pages/b/B.qml|src/app/pages/b/B.qml: listed in")
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" case "${case}")
  list(GET case 0 name)
  list(GET case 1 files)
  list(GET case 2 pending)
  list(GET case 3 expected)
  file(REMOVE_RECURSE ${SCRATCH})
  string(REPLACE "&" ";" files "${files}")
  foreach(entry IN LISTS files)
    string(FIND "${entry}" "=" at)
    string(SUBSTRING "${entry}" 0 ${at} path)
    math(EXPR at "${at} + 1")
    string(SUBSTRING "${entry}" ${at} -1 content)
    # "," in a case stands for ";", which the case table cannot hold.
    string(REPLACE "," "\;" content "${content}")
    file(WRITE ${SCRATCH}/tree/${path} "${content}\n")
  endforeach()
  file(WRITE ${SCRATCH}/allowed.txt "${allowed}")
  file(WRITE ${SCRATCH}/pending.txt "${pending}\n")
  execute_process(
    COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${SCRATCH}/tree -DALLOWED=${SCRATCH}/allowed.txt
      -DPENDING=${SCRATCH}/pending.txt -P ${CHECK}
    RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(expected STREQUAL "")
    if(NOT code EQUAL 0)
      message(FATAL_ERROR "${name}: the check refused a tree it should pass:\n${out}")
    endif()
  else()
    if(code EQUAL 0)
      message(FATAL_ERROR "${name}: the check passed a tree it should refuse:\n${out}")
    endif()
    string(REGEX REPLACE "[ \n]+" " " flat "${out}")
    string(FIND "${flat}" "${expected}" at)
    if(at EQUAL -1)
      message(FATAL_ERROR "${name}: the check refused, but without \"${expected}\":\n${out}")
    endif()
  endif()
endforeach()
list(LENGTH cases count)
message(STATUS "${count} cases judged as expected")
