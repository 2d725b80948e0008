# The C++ files whose layout .clang-format governs: every .cpp and .h under
# src/, tests/ and bench/. CheckFormat.cmake checks them and ApplyFormat.cmake
# rewrites them, so the check and the `format` target never disagree on the set.
function(tunora_format_files source_dir out)
  set(files)
  foreach(folder src tests bench)
    file(GLOB_RECURSE found LIST_DIRECTORIES false
      "${source_dir}/${folder}/*.cpp" "${source_dir}/${folder}/*.h")
    list(APPEND files ${found})
  endforeach()
  list(LENGTH files count)
  if(count EQUAL 0)
    message(FATAL_ERROR "no C++ files found under ${source_dir}")
  endif()
  set(${out} ${files} PARENT_SCOPE)
endfunction()
