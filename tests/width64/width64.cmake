# The 64-byte loops on every machine.  A test program runs the pixel loops'
# property tests with its files of 64-byte vectors (*_w64.cpp) compiled over
# the portable 64-byte vectors (platform/pixel/vector_portable64.h, which
# PIXEL_PORTABLE_64 picks) for SSE2 instead of AVX-512, so that the loops
# those files make, masked tails and all, run on processors without AVX-512;
# and, where the processor has AVX-512, each operation of the 64-byte
# vectors against its portable form.  Its tests carry the label width64.
#
# The program's own objects come before the libraries on its link line: the
# linker takes their 64-byte loops, and the processor's widths that allow
# them (cpu_vectors.cpp), and pulls none of the libraries' objects of the
# same files, since the program's own define everything those do.

# The property tests of every family of pixel loops.
set(PIXEL_LOOP_TESTS
    ${CMAKE_SOURCE_DIR}/tests/engine/graphics/ddraw/image_kernels_test.cpp
    ${CMAKE_SOURCE_DIR}/tests/engine/graphics/pixel_convert_test.cpp
    ${CMAKE_SOURCE_DIR}/tests/engine/graphics/software/flat_kernels_test.cpp
    ${CMAKE_SOURCE_DIR}/tests/engine/graphics/software/transform_kernels_test.cpp
    ${CMAKE_SOURCE_DIR}/tests/platform/device3d/device3d_spans_test.cpp
    ${CMAKE_SOURCE_DIR}/tests/platform/display/pixel_rows_test.cpp)

# The tests of the 64-byte vectors themselves; vector_ops_w64.cpp is
# compiled for AVX-512 (vector_width_flags).
file(GLOB WIDTH64_TESTS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/width64/*.cpp)

# width64_copies(VAR SOURCES...): for each file of 64-byte vectors among
# SOURCES, a file of the build folder that compiles it over the portable
# vectors (named *_w64p.cpp, which vector_width_flags compiles for SSE2); and
# one for the processor's widths.
function(width64_copies var)
  set(dir ${CMAKE_BINARY_DIR}/width64)
  set(copies)
  foreach(src ${ARGN})
    if(src MATCHES "_w64\\.cpp$")
      get_filename_component(name ${src} NAME_WE)
      file(CONFIGURE OUTPUT ${dir}/${name}p.cpp CONTENT "#define PIXEL_PORTABLE_64 1\n#include \"${src}\"\n")
      list(APPEND copies ${dir}/${name}p.cpp)
    endif()
  endforeach()
  file(CONFIGURE OUTPUT ${dir}/cpu_vectors_portable64.cpp
       CONTENT "#define PIXEL_PORTABLE_64 1\n#include \"${CMAKE_SOURCE_DIR}/platform/x86/cpu_vectors.cpp\"\n")
  list(APPEND copies ${dir}/cpu_vectors_portable64.cpp)
  set(${var} ${copies} PARENT_SCOPE)
endfunction()
