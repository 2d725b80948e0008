# Runs Qt's QML linter over the program's QML module as it was built.
#
#   cmake -DQMLLINT=<qmllint> -DMODULE=<URI>=<dir> -DIMPORTS=<URI>=<dir>;...
#         -DSETTINGS=<file> -DKNOWN=<file> -DWORK=<dir> -P qmllint.cmake
#
# MODULE is the module to lint: its built folder (the QML files, qmldir and
# type information) is copied into WORK under its URI's path. IMPORTS are the
# C++-only modules it imports: they are registered in code and have no
# qmldir of their own, so one is written beside a copy of their type
# information. SETTINGS becomes WORK/.qmllint.ini, which the linter reads as
# the settings of every file under WORK.
cmake_minimum_required(VERSION 3.25)

function(uri_folder uri out)
  string(REPLACE "." "/" path "${uri}")
  set(${out} "${WORK}/${path}" PARENT_SCOPE)
endfunction()

if(NOT QMLLINT OR QMLLINT MATCHES "NOTFOUND$")
  message(FATAL_ERROR "no QML linter: install qt6-declarative-dev-tools (scripts/setup does)")
endif()
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
configure_file("${SETTINGS}" "${WORK}/.qmllint.ini" COPYONLY)

foreach(import IN LISTS IMPORTS)
  string(REPLACE "=" ";" pair "${import}")
  list(GET pair 0 uri)
  list(GET pair 1 dir)
  uri_folder(${uri} folder)
  file(GLOB types "${dir}/*.qmltypes")
  if(NOT types)
    message(FATAL_ERROR "no type information for ${uri} in ${dir}")
  endif()
  file(COPY ${types} DESTINATION "${folder}")
  set(qmldir "module ${uri}\ndepends QtQuick\n")
  foreach(type IN LISTS types)
    get_filename_component(name "${type}" NAME)
    string(APPEND qmldir "typeinfo ${name}\n")
  endforeach()
  file(WRITE "${folder}/qmldir" "${qmldir}")
endforeach()

string(REPLACE "=" ";" pair "${MODULE}")
list(GET pair 0 uri)
list(GET pair 1 dir)
uri_folder(${uri} folder)
file(GLOB sources "${dir}/*.qml" "${dir}/*.qmltypes" "${dir}/qmldir")
file(COPY ${sources} DESTINATION "${folder}")
file(GLOB files "${folder}/*.qml")
if(NOT files)
  message(FATAL_ERROR "no QML files in ${dir}")
endif()
list(SORT files)

# The linter's report: every warning, by file and message. A warning in
# KNOWN (a line "<file>: <message>" per occurrence) is a false alarm of this
# linter that no setting can switch off alone; any other fails the run, and
# so does a known one that no longer occurs, so that the list stays true.
execute_process(COMMAND "${QMLLINT}" --json "${WORK}/report.json" -I "${WORK}" ${files}
  WORKING_DIRECTORY "${folder}"
  RESULT_VARIABLE result)
if(NOT EXISTS "${WORK}/report.json")
  message(FATAL_ERROR "the QML linter wrote no report (exit ${result})")
endif()
file(STRINGS "${KNOWN}" known REGEX "^[^#]")
list(TRANSFORM known STRIP)
file(READ "${WORK}/report.json" report)
string(JSON count LENGTH "${report}" files)
set(new)
if(count GREATER 0)
  math(EXPR last "${count} - 1")
  foreach(i RANGE ${last})
    string(JSON path GET "${report}" files ${i} filename)
    get_filename_component(name "${path}" NAME)
    string(JSON success GET "${report}" files ${i} success)
    string(JSON warnings LENGTH "${report}" files ${i} warnings)
    set(reported 0)
    if(warnings GREATER 0)
      math(EXPR lastWarning "${warnings} - 1")
      foreach(j RANGE ${lastWarning})
        string(JSON type GET "${report}" files ${i} warnings ${j} type)
        if(NOT type STREQUAL "warning")
          continue()
        endif()
        math(EXPR reported "${reported} + 1")
        string(JSON text GET "${report}" files ${i} warnings ${j} message)
        string(JSON line GET "${report}" files ${i} warnings ${j} line)
        string(REPLACE ";" "," text "${text}")
        list(FIND known "${name}: ${text}" at)
        if(at EQUAL -1)
          list(APPEND new "${name}:${line}: ${text}")
        else()
          list(REMOVE_AT known ${at})
        endif()
      endforeach()
    endif()
    if(NOT success AND reported EQUAL 0)
      list(APPEND new "${name}: the linter could not read it")
    endif()
  endforeach()
endif()
foreach(warning IN LISTS new)
  message("new warning: ${warning}")
endforeach()
foreach(warning IN LISTS known)
  message("known false alarm no longer reported (remove it from ${KNOWN}): ${warning}")
endforeach()
if(new OR known)
  message(FATAL_ERROR "the QML linter's report differs from the known false alarms")
endif()
