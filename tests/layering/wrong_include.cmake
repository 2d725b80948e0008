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

# The check over the sources: a copy of src/ with one wrong include added.
file(REMOVE_RECURSE ${SCRATCH})
file(COPY ${SOURCE_DIR} DESTINATION ${SCRATCH})
file(WRITE ${SCRATCH}/src/larder/layering_probe.cpp "#include \"devuduv/devuduv.h\"\n")
execute_process(COMMAND ${CMAKE_COMMAND} -DMANIFEST=${MANIFEST} -DARCHITECTURE=${ARCHITECTURE}
                        -DSOURCE_DIR=${SCRATCH}/src -P ${CHECK}
                RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE out)
file(REMOVE_RECURSE ${SCRATCH})
if(code EQUAL 0)
  message(FATAL_ERROR "the layering check passed a larder source that includes devuduv")
endif()
if(NOT out MATCHES "src/larder/layering_probe.cpp: includes devuduv/devuduv.h of devuduv")
  message(FATAL_ERROR "the layering check failed for another reason:\n${out}")
endif()
message(STATUS "wrong includes are refused by the compiler and by the check")
