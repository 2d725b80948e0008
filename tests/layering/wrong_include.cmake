# An include that breaks the one-way rule fails twice over: the compiler does
# not find the header, and the layering check names the include.
cmake_minimum_required(VERSION 3.25)

function(build target result output)
  execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD_DIR} --target ${target}
                  RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE out)
  set(${result} ${code} PARENT_SCOPE)
  set(${output} "${out}" PARENT_SCOPE)
endfunction()

# The probe setup itself works: allowed includes compile.
build(layering_probe_allowed code out)
if(NOT code EQUAL 0)
  message(FATAL_ERROR "the allowed includes did not compile:\n${out}")
endif()

build(layering_probe_wrong code out)
if(code EQUAL 0)
  message(FATAL_ERROR "an include of devuduv from a target linking only larder compiled")
endif()
if(NOT out MATCHES "devuduv/devuduv.h: No such file")
  message(FATAL_ERROR "the wrong include failed for another reason:\n${out}")
endif()

# The check over the sources: a copy of src/ with one wrong include added,
# case by case: the probe's place, what it includes, and the check's words.
set(cases
  "larder/layering_probe.cpp|devuduv/devuduv.h|src/larder/layering_probe.cpp: includes devuduv/devuduv.h of devuduv"
  "app/views/layering_probe.cpp|app/windows/modals.h|src/app/views/layering_probe.cpp: includes app/windows/modals.h, and app/views/ never includes app/windows/"
  "app/views/layering_probe.h|larder/larder.h|src/app/views/layering_probe.h: includes larder/larder.h, and app/views/ never includes larder/"
  "app/windows/layering_probe.cpp|larder/box/box.h|src/app/windows/layering_probe.cpp: includes larder/box/box.h, and app/windows/ never includes larder/"
  "app/pages/layering_probe.cpp|larder/larder.h|src/app/pages/layering_probe.cpp: includes larder/larder.h, and app/pages/ never includes larder/"
  "app/pages/search/layering_probe.h|larder/box/box.h|src/app/pages/search/layering_probe.h: includes larder/box/box.h, and app/pages/ never includes larder/"
  "app/player/layering_probe.cpp|larder/larder.h|src/app/player/layering_probe.cpp: includes larder/larder.h, and app/player/ never includes larder/")
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" case "${case}")
  list(GET case 0 probe)
  list(GET case 1 include)
  list(GET case 2 expected)
  file(REMOVE_RECURSE ${SCRATCH})
  file(COPY ${SOURCE_DIR} DESTINATION ${SCRATCH})
  file(WRITE ${SCRATCH}/src/${probe} "#include \"${include}\"\n")
  execute_process(COMMAND ${CMAKE_COMMAND} -DMANIFEST=${MANIFEST} -DARCHITECTURE=${ARCHITECTURE}
                          -DSOURCE_DIR=${SCRATCH}/src -P ${CHECK}
                  RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE out)
  file(REMOVE_RECURSE ${SCRATCH})
  if(code EQUAL 0)
    message(FATAL_ERROR "the layering check passed src/${probe} including ${include}")
  endif()
  string(FIND "${out}" "${expected}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the layering check failed for another reason than \"${expected}\":\n${out}")
  endif()
endforeach()
message(STATUS "wrong includes are refused by the compiler and by the check")
