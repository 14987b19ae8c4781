# One library per source folder: every .cpp directly in the folder belongs to it.
# Usage: palvo_library(palvo_common DEPS palvo_platform ... [PRIVATE_DEPS ...])
function(palvo_library name)
  cmake_parse_arguments(ARG "" "" "DEPS;PRIVATE_DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT sources)
    # a folder with headers only so far
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
    return()
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
  palvo_fuzz_coverage(${name})
endfunction()

# The fuzz targets steer by the coverage of the code they reach: the libraries and the targets
# themselves carry it, the tests (which the fuzzer never runs) do not.
function(palvo_fuzz_coverage target)
  if(PALVO_FUZZ)
    target_compile_options(${target} PRIVATE -fsanitize=fuzzer-no-link)
  endif()
endfunction()

# The standard and GoogleTest headers that nearly every test file includes, compiled once per
# test program instead of once per file. Only with clang, which reads a precompiled header as it
# needs it: GCC reads all of it (some 80 MB) into every file, which costs about what it saves.
set(PALVO_TEST_PRECOMPILED_HEADERS
    <gtest/gtest.h> <algorithm> <atomic> <chrono> <cstdint> <cstdlib> <cstring> <fstream> <functional>
    <map> <memory> <mutex> <sstream> <string> <thread> <utility> <vector>)

# Test programs of more than one file share their precompiled headers, with the program's own
# heavy headers after the common ones (headers nearly all of its files read).
# Usage: palvo_test_precompiled_headers(target [<header> ...])
function(palvo_test_precompiled_headers target)
  get_target_property(sources ${target} SOURCES)
  list(LENGTH sources count)
  if(count GREATER 1 AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    target_precompile_headers(${target} PRIVATE ${PALVO_TEST_PRECOMPILED_HEADERS} ${ARGN})
  endif()
endfunction()

# One test executable per test folder: every *_test.cpp in it, carrying the given labels, so
# `ctest -L <label>` picks a layer. The program runs whole, split into SHARDS processes by
# GoogleTest's own sharding: under the sanitizers a process start costs seconds, which a CTest
# test per case paid over a thousand times. PER_CASE gives every case a process of its own, for
# suites whose cases signal their process group, take over process-wide state for good or need
# the first start of a process. COST, the seconds one of its CTest tests takes under the
# sanitizers, lets the long ones start first. PRECOMPILED names headers that nearly every file of
# the program reads, precompiled with the common ones.
# Usage: palvo_test_suite(common LIBS palvo_common LABELS common [ENV VAR=value] [SHARDS n]
#                         [COST seconds] [PER_CASE] [PRECOMPILED <header> ...])
function(palvo_test_suite name)
  cmake_parse_arguments(ARG "PER_CASE" "SHARDS;COST" "LIBS;LABELS;ENV;PRECOMPILED" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  if(NOT sources)
    return()
  endif()
  set(exe ${name}_tests)
  add_executable(${exe} ${sources})
  target_link_libraries(${exe} PRIVATE ${ARG_LIBS} palvo_testsupport)
  palvo_test_precompiled_headers(${exe} ${ARG_PRECOMPILED})
  if(ARG_PER_CASE)
    palvo_test_cases(${exe} LABELS ${ARG_LABELS} ENV ${ARG_ENV} COST ${ARG_COST})
  else()
    palvo_test_program(${exe} LABELS ${ARG_LABELS} ENV ${ARG_ENV} SHARDS ${ARG_SHARDS} COST ${ARG_COST})
  endif()
endfunction()

# A CTest test per GoogleTest case, each in its own process.
# Usage: palvo_test_cases(exe LABELS label [ENV VAR=value] [COST seconds] [RUN_SERIAL])
function(palvo_test_cases exe)
  cmake_parse_arguments(ARG "RUN_SERIAL" "COST" "LABELS;ENV" ${ARGN})
  # One label per suite (test discovery cannot carry lists in properties).
  set(properties LABELS ${ARG_LABELS} TIMEOUT 300)
  if(ARG_ENV)
    list(APPEND properties ENVIRONMENT "${ARG_ENV}")
  endif()
  if(ARG_COST)
    list(APPEND properties COST ${ARG_COST})
  endif()
  if(ARG_RUN_SERIAL)
    list(APPEND properties RUN_SERIAL TRUE)
  endif()
  gtest_discover_tests(${exe}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    NO_PRETTY_VALUES
    PROPERTIES ${properties})
endfunction()

# The whole test program as SHARDS CTest tests (default 1), named <exe> or <exe>-<i>-of-<n>.
# GoogleTest's output names every case, so a failing one still shows which case failed; a case
# that skipped is named in CTest's label summary (tests/support/test_main.cpp). A
# shard's time limit covers all its cases on a loaded two-core machine, where the sanitizer and
# thread-sanitizer builds run several times slower than alone.
function(palvo_test_program exe)
  cmake_parse_arguments(ARG "" "SHARDS;COST" "LABELS;ENV" ${ARGN})
  if(NOT ARG_SHARDS)
    set(ARG_SHARDS 1)
  endif()
  math(EXPR last "${ARG_SHARDS} - 1")
  foreach(index RANGE ${last})
    if(ARG_SHARDS EQUAL 1)
      set(test ${exe})
      set(environment ${ARG_ENV})
    else()
      math(EXPR number "${index} + 1")
      set(test ${exe}-${number}-of-${ARG_SHARDS})
      set(environment GTEST_TOTAL_SHARDS=${ARG_SHARDS} GTEST_SHARD_INDEX=${index} ${ARG_ENV})
    endif()
    add_test(NAME ${test} COMMAND ${exe})
    set_tests_properties(${test} PROPERTIES LABELS "${ARG_LABELS}" TIMEOUT 1200)
    if(environment)
      set_tests_properties(${test} PROPERTIES ENVIRONMENT "${environment}")
    endif()
    if(ARG_COST)
      set_tests_properties(${test} PROPERTIES COST ${ARG_COST})
    endif()
  endforeach()
endfunction()
