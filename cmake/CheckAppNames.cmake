# Two rules of the window's sources, run by CTest (tests/names/):
#   cmake -DSOURCE_DIR=<checkout> -DALLOWED=<list> -DPENDING=<list> -P cmake/CheckAppNames.cmake
#
# 1. Every file under src/app/ has a name no other file there has. The QML
#    module lists each file at qrc:/Tunora/App/<name> wherever it sits, so two
#    files of one name would shadow each other. The folders' build files
#    (CMakeLists.txt, page.cmake, .clang-format) are not part of a module.
# 2. Page QML (src/app/pages/**.qml) writes no colour and no size of its own:
#    colours and sizes come from the theme's tokens (AppTheme). A colour
#    literal is a "#rgb"-style text, a Qt.rgba()/rgb()/hsla()/hsva()/hsl()/
#    hsv() call, or a named colour text given to a property named *color;
#    a size literal is a number other than 0 in the value of a size property
#    (width, height, spacing, margins, padding, radius, pixel sizes, layout
#    sizes, cell sizes), not counting a factor or divisor ("height / 2").
#    A page's own named constant ("readonly property int pictureSize: 50")
#    is where such a value belongs when the theme's scale has none; a
#    singleton of the page's (a per-page theme) is not a page's own
#    constant, and its literals count.
#    ALLOWED lists texts a finding may hold and still pass (one a line, "#"
#    starts a comment); PENDING lists page files whose literals are still on
#    their way to the theme: they pass, and a listed file that holds none any
#    more fails, so that the list only ever shrinks.
cmake_minimum_required(VERSION 3.25)
if(NOT SOURCE_DIR OR NOT ALLOWED OR NOT PENDING)
  message(FATAL_ERROR "SOURCE_DIR, ALLOWED and PENDING must be given")
endif()
set(problems "")
macro(problem text)
  string(APPEND problems "  ${text}\n")
endmacro()

function(read_list path out)
  file(STRINGS ${path} lines)
  set(entries "")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "#.*" "" line "${line}")
    string(STRIP "${line}" line)
    if(NOT line STREQUAL "")
      list(APPEND entries "${line}")
    endif()
  endforeach()
  set(${out} "${entries}" PARENT_SCOPE)
endfunction()

# --- 1. unique names ----------------------------------------------------------
set(app ${SOURCE_DIR}/src/app)
file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE ${app} ${app}/*)
set(names "")
foreach(file IN LISTS files)
  get_filename_component(name ${file} NAME)
  if(name MATCHES "^(CMakeLists\\.txt|page\\.cmake|\\.clang-format)$")
    continue()
  endif()
  string(MAKE_C_IDENTIFIER "${name}" id)
  if(DEFINED SEEN_${id})
    problem("src/app/${file}: its name is taken by src/app/${SEEN_${id}}")
  else()
    set(SEEN_${id} ${file})
  endif()
endforeach()

# --- 2. page QML without colour or size literals ---------------------------------
read_list(${ALLOWED} allowed)
read_list(${PENDING} pending)
# A size property's name ends in one of these words (implicitWidth,
# font.pixelSize, anchors.leftMargin, a theme's chipPaddingX or feedInset).
set(sizeProperty "[A-Za-z_.]*([wW]idth|[hH]eight|[sS]pacing|[mM]argins?|[pP]adding[XY]?|[rR]adius|[sS]ize|[iI]nset|[gG]ap)")
file(GLOB_RECURSE pages LIST_DIRECTORIES false RELATIVE ${SOURCE_DIR} ${app}/pages/*.qml)
list(SORT pages)
set(found 0)
set(findings "")
foreach(page IN LISTS pages)
  # One list item a line: the characters CMake lists give a meaning stand in
  # for themselves until a line is shown.
  file(READ ${SOURCE_DIR}/${page} content)
  string(REPLACE "\\" "<bs>" content "${content}")
  string(REPLACE ";" "<sc>" content "${content}")
  string(REPLACE "[" "<lb>" content "${content}")
  string(REPLACE "]" "<rb>" content "${content}")
  string(REPLACE "\n" ";" lines "${content}")
  set(number 0)
  set(hits "")
  string(FIND "${content}" "pragma Singleton" singletonAt)
  foreach(line IN LISTS lines)
    math(EXPR number "${number} + 1")
    string(REGEX REPLACE "//.*" "" code "${line}")
    set(hit FALSE)
    if(singletonAt EQUAL -1 AND code MATCHES "^[ \t]*readonly[ \t]+property[ \t]+[A-Za-z]+[ \t]+[A-Za-z_][A-Za-z_0-9]*[ \t]*:")
      # A named constant of the page's own.
    elseif(code MATCHES "\"#[0-9a-fA-F][0-9a-fA-F][0-9a-fA-F]([0-9a-fA-F]*)\"" OR code MATCHES "Qt\\.(rgba|rgb|hsla|hsva|hsl|hsv)\\(")
      set(hit TRUE)
    elseif(code MATCHES "[cC]olor[ \t]*:[ \t]*\"[a-zA-Z]+\"")
      set(hit TRUE)
    else()
      # Each statement of the line on its own ("Item { width: 1; height: 2 }").
      string(REPLACE "<sc>" ";" statements "${code}")
      foreach(statement IN LISTS statements)
        if(statement MATCHES "(^|[ \t{])${sizeProperty}[ \t]*:(.*)$")
          set(value "${CMAKE_MATCH_3}")
          # Names may hold digits (h1, Qt.rgba); factors and divisors are no sizes.
          string(REGEX REPLACE "[A-Za-z_][A-Za-z_0-9]*" "x" value "${value}")
          string(REGEX REPLACE "[0-9.]+[ \t]*\\*" "" value "${value}")
          string(REGEX REPLACE "[*/][ \t]*[0-9.]+" "" value "${value}")
          if(value MATCHES "(^|[^0-9.])([1-9][0-9]*|[0-9]*\\.[0-9]*[1-9][0-9]*)")
            set(hit TRUE)
          endif()
        endif()
      endforeach()
    endif()
    if(hit)
      foreach(text IN LISTS allowed)
        string(FIND "${code}" "${text}" at)
        if(NOT at EQUAL -1)
          set(hit FALSE)
        endif()
      endforeach()
    endif()
    if(hit)
      string(STRIP "${line}" shown)
      string(REPLACE "<sc>" "," shown "${shown}")
      string(REPLACE "<lb>" "(" shown "${shown}")
      string(REPLACE "<rb>" ")" shown "${shown}")
      string(REPLACE "<bs>" "/" shown "${shown}")
      list(APPEND hits "${page}:${number}: ${shown}")
      math(EXPR found "${found} + 1")
    endif()
  endforeach()
  if(page IN_LIST pending)
    if(NOT hits)
      problem("${page}: listed in ${PENDING} but holds no literal any more: take it off the list")
    endif()
    foreach(hit IN LISTS hits)
      string(APPEND findings "  (pending) ${hit}\n")
    endforeach()
  else()
    foreach(hit IN LISTS hits)
      problem("${hit}: a colour or size of its own; use an AppTheme token")
    endforeach()
  endif()
endforeach()
foreach(page IN LISTS pending)
  if(NOT page IN_LIST pages)
    problem("${page}: listed in ${PENDING} but no such page QML file: take it off the list")
  endif()
endforeach()

if(problems)
  message(FATAL_ERROR "The window's naming and token rules are broken:\n${problems}")
endif()
if(findings)
  message(STATUS "Literals still waiting for their tokens:\n${findings}")
endif()
list(LENGTH pages count)
message(STATUS "src/app file names unique; ${count} page QML files checked")
