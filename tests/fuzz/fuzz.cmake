# The fuzzing harnesses: a clang build (-DVORLIX_FUZZ=ON, see the Makefile's
# `fuzz` and `test-fuzz`) where every harness is a libFuzzer program over one
# entry point of the engine or the platform layer.
#
# Adding a harness is one file and, for seeds, one function:
#   1. tests/fuzz/<name>_fuzz.cpp defines LLVMFuzzerTestOneInput; it becomes
#      the program fuzz_<name>.
#   2. Its seeds are the files that the seed maker (tests/fuzz/seeds/) writes
#      into the folder <name>, and the files of tests/fuzz/regressions/<name>/
#      (small inputs that once found a fault).
# ctest replays every harness over both folders; `make fuzz` explores from them.

set(FUZZ_DIR ${CMAKE_SOURCE_DIR}/tests/fuzz)
set(FUZZ_SEED_DIR ${CMAKE_BINARY_DIR}/fuzz/seeds)

# What the harnesses share, compiled from the CP932 copies like the engine.
file(GLOB FUZZ_SUPPORT_SOURCES CONFIGURE_DEPENDS ${FUZZ_DIR}/support/*.cpp)
list(TRANSFORM FUZZ_SUPPORT_SOURCES REPLACE "^${CMAKE_SOURCE_DIR}" "${CP932_COPY_DIR}")
add_library(fuzz_support STATIC ${FUZZ_SUPPORT_SOURCES})
target_include_directories(fuzz_support PUBLIC ${CP932_COPY_DIR}/tests/fuzz)
# The line-edit harness names keys by SDL's scancodes.
target_link_libraries(fuzz_support PUBLIC engine platform_testing PkgConfig::SDL2)

file(GLOB FUZZ_HARNESSES CONFIGURE_DEPENDS ${FUZZ_DIR}/*_fuzz.cpp)
set(FUZZ_NAMES)
set(FUZZ_SEED_DIRS)
foreach(source ${FUZZ_HARNESSES})
  get_filename_component(file ${source} NAME_WE)
  string(REGEX REPLACE "_fuzz$" "" name ${file})
  list(APPEND FUZZ_NAMES ${name})
  list(APPEND FUZZ_SEED_DIRS ${FUZZ_SEED_DIR}/${name})
endforeach()

# The seed maker writes every harness's seeds; it reuses the picture and
# sound file builders of the tests.
file(GLOB SEED_SOURCES CONFIGURE_DEPENDS ${FUZZ_DIR}/seeds/*.cpp)
add_executable(make_fuzz_seeds ${SEED_SOURCES} ${CMAKE_SOURCE_DIR}/tests/support/picture_files.cpp
                               ${CMAKE_SOURCE_DIR}/tests/support/sound_files.cpp ${FUZZ_DIR}/support/value_reader.cpp)
target_include_directories(make_fuzz_seeds PRIVATE ${CMAKE_SOURCE_DIR}/tests ${FUZZ_DIR}/seeds)
pkg_check_modules(VORBISENC REQUIRED IMPORTED_TARGET vorbisenc vorbis ogg)
target_link_libraries(make_fuzz_seeds PRIVATE engine PkgConfig::VORBISENC)
set(FUZZ_SEED_STAMP ${FUZZ_SEED_DIR}/.made)
add_custom_command(OUTPUT ${FUZZ_SEED_STAMP}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${FUZZ_SEED_DIR}
  COMMAND ${CMAKE_COMMAND} -E env "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/lsan.supp"
          $<TARGET_FILE:make_fuzz_seeds> ${FUZZ_SEED_DIR}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${FUZZ_SEED_DIRS}
  COMMAND ${CMAKE_COMMAND} -E touch ${FUZZ_SEED_STAMP}
  DEPENDS make_fuzz_seeds
  COMMENT "Making the fuzzing seeds"
  VERBATIM)
add_custom_target(fuzz_seeds ALL DEPENDS ${FUZZ_SEED_STAMP})

enable_testing()
foreach(name ${FUZZ_NAMES})
  set(source ${FUZZ_DIR}/${name}_fuzz.cpp)
  string(REPLACE "${CMAKE_SOURCE_DIR}" "${CP932_COPY_DIR}" copy ${source})
  add_executable(fuzz_${name} ${copy})
  target_link_libraries(fuzz_${name} PRIVATE fuzz_support)
  target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
  set_target_properties(fuzz_${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
  add_dependencies(fuzz_${name} fuzz_seeds)

  # The replay: every seed and regression once, no exploration.
  add_test(NAME fuzz.${name} COMMAND bash ${FUZZ_DIR}/run_fuzzers.sh replay ${CMAKE_BINARY_DIR} ${name})
  set_tests_properties(fuzz.${name} PROPERTIES TIMEOUT 900)
endforeach()

# The harnesses that start the whole engine replay again while another copy
# of the engine holds the single-instance lock.
foreach(name line_edit draw_calls)
  add_test(NAME fuzz.${name}.beside_another_copy
           COMMAND bash ${FUZZ_DIR}/lock_held_test.sh ${CMAKE_BINARY_DIR} ${name})
  set_tests_properties(fuzz.${name}.beside_another_copy PROPERTIES TIMEOUT 900)
endforeach()

# The pixel loops' property tests, compiled by clang as the engine is here:
# every loop of every vector width against its single-pixel rule, so that
# the loops this compiler makes for each width are checked as gcc's are;
# and again with the 64-byte loops over the portable 64-byte vectors
# (tests/width64/width64.cmake).
find_package(GTest REQUIRED)
include(GoogleTest)
include(${CMAKE_SOURCE_DIR}/tests/width64/width64.cmake)
# Their test hooks, from the engine's copies.
set(PIXEL_WIDTH_HOOKS
    engine/graphics/ddraw/image_kernels_testing.cpp
    engine/graphics/software/flat_kernels_testing.cpp
    engine/graphics/software/transform_kernels_testing.cpp)
list(TRANSFORM PIXEL_WIDTH_HOOKS PREPEND ${CP932_COPY_DIR}/)
set(PIXEL_LOOP_SOURCES ${PIXEL_LOOP_TESTS} tests/support/gtest_main.cpp)
cp932_sources(PIXEL_LOOP_SOURCES)
add_library(pixel_loop_tests OBJECT ${PIXEL_LOOP_SOURCES} ${PIXEL_WIDTH_HOOKS})
cp932_target(pixel_loop_tests)
target_include_directories(pixel_loop_tests PRIVATE ${SJIS_SOURCE_DIR}/tests)
target_link_libraries(pixel_loop_tests PRIVATE engine platform_testing GTest::gtest)

set(PIXEL_RULES_TEST tests/platform/pixel/pixel_rules_test.cpp)
cp932_sources(PIXEL_RULES_TEST)
add_executable(test_pixel_widths $<TARGET_OBJECTS:pixel_loop_tests> ${PIXEL_RULES_TEST})
cp932_target(test_pixel_widths)
target_include_directories(test_pixel_widths PRIVATE ${SJIS_SOURCE_DIR}/tests)
target_link_libraries(test_pixel_widths PRIVATE engine platform_testing GTest::gtest)
gtest_discover_tests(test_pixel_widths
  TEST_PREFIX "clang."
  DISCOVERY_TIMEOUT 120
  PROPERTIES TIMEOUT 300)

width64_copies(WIDTH64_COPIES ${ENGINE_KERNEL_SOURCES} ${PLATFORM_SOURCES})
add_executable(test_width64 ${WIDTH64_COPIES} ${WIDTH64_TESTS} $<TARGET_OBJECTS:pixel_loop_tests>)
cp932_target(test_width64)
vector_width_flags(${WIDTH64_COPIES} ${WIDTH64_TESTS})
target_include_directories(test_width64 PRIVATE ${CMAKE_SOURCE_DIR}/tests)
target_link_libraries(test_width64 PRIVATE engine platform_testing GTest::gtest)
gtest_discover_tests(test_width64
  TEST_PREFIX "clang.width64."
  DISCOVERY_TIMEOUT 120
  PROPERTIES TIMEOUT 300 LABELS width64)

# What clang compiles for a width's instruction set runs only at that width:
# the objects of the files of one width define functions of that width
# alone.  (The program itself is checked in the gcc build: here the
# sanitizers put data before functions that reads as instructions.)
add_test(NAME layout.width_units COMMAND bash ${CMAKE_SOURCE_DIR}/tests/layout/width_units.sh ${CMAKE_BINARY_DIR})
