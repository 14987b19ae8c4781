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

# Test programs of more than one file share their precompiled headers.
function(palvo_test_precompiled_headers target)
  get_target_property(sources ${target} SOURCES)
  list(LENGTH sources count)
  if(count GREATER 1 AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    target_precompile_headers(${target} PRIVATE ${PALVO_TEST_PRECOMPILED_HEADERS})
  endif()
endfunction()

# One test executable per test folder: every *_test.cpp in it. Each GoogleTest case becomes a
# CTest test carrying the given labels, so `ctest -L <label>` picks a layer.
# Usage: palvo_test_suite(common LIBS palvo_common LABELS common [ENV VAR=value])
function(palvo_test_suite name)
  cmake_parse_arguments(ARG "" "" "LIBS;LABELS;ENV" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  if(NOT sources)
    return()
  endif()
  set(exe ${name}_tests)
  add_executable(${exe} ${sources})
  target_link_libraries(${exe} PRIVATE ${ARG_LIBS} palvo_testsupport)
  palvo_test_precompiled_headers(${exe})
  # One label per suite (test discovery cannot carry lists in properties).
  set(properties LABELS ${ARG_LABELS} TIMEOUT 300)
  if(ARG_ENV)
    list(APPEND properties ENVIRONMENT "${ARG_ENV}")
  endif()
  gtest_discover_tests(${exe}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    NO_PRETTY_VALUES
    PROPERTIES ${properties})
endfunction()
