# The engine's string literals are Shift-JIS (CP932).  gcc converts them
# with -fexec-charset=CP932; clang cannot, so a clang build compiles copies
# of the sources whose non-ASCII literals the cp932_literals tool has turned
# into CP932 byte escapes.  The gcc builds compile a check that every
# rewritten literal gives the bytes gcc gives the original.

add_executable(cp932_literals ${CMAKE_CURRENT_LIST_DIR}/cp932_literals.cpp)

# The source files (relative to the source tree) whose literals are CP932.
function(cp932_literal_files out)
  file(GLOB_RECURSE files CONFIGURE_DEPENDS RELATIVE ${CMAKE_SOURCE_DIR}
       ${CMAKE_SOURCE_DIR}/engine/*.cpp ${CMAKE_SOURCE_DIR}/engine/*.h
       ${CMAKE_SOURCE_DIR}/tests/fuzz/*.cpp ${CMAKE_SOURCE_DIR}/tests/fuzz/*.h)
  set(${out} ${files} PARENT_SCOPE)
endfunction()

# Rewritten copies of `files` under `dir` (one build step a file) and the
# target `cp932_copies` that makes them all.
function(cp932_literal_copies dir files)
  set(outputs)
  foreach(name ${files})
    add_custom_command(OUTPUT ${dir}/${name}
      COMMAND cp932_literals --root ${CMAKE_SOURCE_DIR} --copy-to ${dir} ${name}
      DEPENDS cp932_literals ${CMAKE_SOURCE_DIR}/${name}
      VERBATIM)
    list(APPEND outputs ${dir}/${name})
  endforeach()
  add_custom_target(cp932_copies DEPENDS ${outputs})
endfunction()

# An object library that compiles only when every rewritten literal of
# `files` equals its original compiled with `flags`.
function(cp932_literal_check files flags)
  set(check ${CMAKE_BINARY_DIR}/cp932_literal_check.cpp)
  set(sources)
  foreach(name ${files})
    list(APPEND sources ${CMAKE_SOURCE_DIR}/${name})
  endforeach()
  add_custom_command(OUTPUT ${check}
    COMMAND cp932_literals --root ${CMAKE_SOURCE_DIR} --check ${check} ${files}
    DEPENDS cp932_literals ${sources}
    COMMENT "Checking the CP932 rewriting of the string literals"
    VERBATIM)
  add_library(cp932_literal_check OBJECT ${check})
  target_compile_options(cp932_literal_check PRIVATE ${flags})
endfunction()
