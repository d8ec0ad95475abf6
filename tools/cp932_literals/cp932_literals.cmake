# The string literals of the engine, the game, the tests and the benchmarks
# are Shift-JIS (CP932).  gcc converts them with -fexec-charset=CP932; clang
# cannot, so every clang build (the fuzzing build and any other) compiles
# copies of the sources whose non-ASCII literals the cp932_literals tool has
# turned into CP932 byte escapes.  The gcc builds compile a check that every
# rewritten literal gives the bytes gcc gives the original.

add_executable(cp932_literals ${CMAKE_CURRENT_LIST_DIR}/cp932_literals.cpp)

# The source files (relative to the source tree) whose literals are CP932.
function(cp932_literal_files out)
  file(GLOB_RECURSE files CONFIGURE_DEPENDS RELATIVE ${CMAKE_SOURCE_DIR}
       ${CMAKE_SOURCE_DIR}/engine/*.cpp ${CMAKE_SOURCE_DIR}/engine/*.h
       ${CMAKE_SOURCE_DIR}/game/*.cpp ${CMAKE_SOURCE_DIR}/game/*.h
       ${CMAKE_SOURCE_DIR}/tests/*.cpp ${CMAKE_SOURCE_DIR}/tests/*.h
       ${CMAKE_SOURCE_DIR}/bench/*.cpp ${CMAKE_SOURCE_DIR}/bench/*.h)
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

# The paths of the list `var` (absolute, or relative to the source tree) as
# a Shift-JIS target compiles them: in a clang build (CP932_COPY_DIR set)
# those of their copies.
function(cp932_sources var)
  set(paths)
  foreach(path ${${var}})
    if(NOT IS_ABSOLUTE ${path})
      set(path ${CMAKE_SOURCE_DIR}/${path})
    endif()
    if(CP932_COPY_DIR)
      string(REGEX REPLACE "^${CMAKE_SOURCE_DIR}/" "${CP932_COPY_DIR}/" path ${path})
    endif()
    list(APPEND paths ${path})
  endforeach()
  set(${var} ${paths} PARENT_SCOPE)
endfunction()

# Compiles `target` as Shift-JIS: with gcc's character-set flags, or in a
# clang build after the copies are made (its headers among them).
function(cp932_target target)
  target_compile_options(${target} PRIVATE ${SJIS_FLAGS})
  if(CP932_COPY_DIR)
    add_dependencies(${target} cp932_copies)
  endif()
endfunction()

# An executable of Shift-JIS sources (paths as cp932_sources takes them).
function(cp932_executable target)
  set(sources ${ARGN})
  cp932_sources(sources)
  add_executable(${target} ${sources})
  cp932_target(${target})
endfunction()
