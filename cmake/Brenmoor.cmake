# Build rules shared by every folder: warnings, sanitizers, the linker, ccache,
# and the two helpers that turn a folder into one static library and one test
# program.

add_compile_options(-Wall -Wextra)

# GCC 12's optimiser warns -Wrestrict inside std::string's operator+ and append
# with impossible sizes (GCC bug 105329, fixed in GCC 13): the value ranges it
# tracks through the inlined library are wrong, not the code. Only optimised
# builds of GCC 12 see it, so only they leave that one warning out.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 12
   AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  set(BRENMOOR_GCC12 ON)
  add_compile_options($<$<NOT:$<CONFIG:Debug>>:-Wno-restrict>)
  # The same optimiser pairs the class library's destroying operator delete
  # with the global operator new it calls back (TComponent), inside the
  # deleting destructors it generates for every window class, and reports a
  # "mismatched allocation function": the block freed is the one allocated.
  add_compile_options($<$<NOT:$<CONFIG:Debug>>:-Wno-mismatched-new-delete>)
endif()

# BRENMOOR_SANITIZERS: "address;undefined" for the test build, "thread" for the
# race build, empty for release.
set(BRENMOOR_SANITIZERS "" CACHE STRING "Sanitizers to build with")
if(BRENMOOR_SANITIZERS)
  list(JOIN BRENMOOR_SANITIZERS "," _san)
  add_compile_options(-fsanitize=${_san} -fno-omit-frame-pointer)
  add_link_options(-fsanitize=${_san})
  if("undefined" IN_LIST BRENMOOR_SANITIZERS)
    add_compile_options(-fno-sanitize-recover=undefined)
  endif()
endif()

# BRENMOOR_FUZZ: with clang, the libraries are also instrumented for libFuzzer
# and the fuzz targets (target `fuzzers`) link from the same objects as the
# tests, so one compile serves both. Only the libraries and the targets carry
# the coverage hooks; the test programs do not need them.
option(BRENMOOR_FUZZ "Build the libFuzzer targets" OFF)
if(BRENMOOR_FUZZ AND NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(FATAL_ERROR "BRENMOOR_FUZZ needs clang (CXX=clang++)")
endif()

# Linking the sanitized programs with debug information is a large share of a
# build; lld does it several times faster than the default linker.
find_program(LLD_PROGRAM ld.lld)
if(LLD_PROGRAM)
  add_link_options(-fuse-ld=lld)
endif()

# ccache caches compiles that use the test programs' precompiled header only
# when told to ignore the header's time stamp and its macro definitions.
find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
  set(_ccache ${CMAKE_COMMAND} -E env CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
      ${CCACHE_PROGRAM})
  set(CMAKE_C_COMPILER_LAUNCHER ${_ccache})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${_ccache})
endif()

# Parsing the standard library's headers is most of the compile time of a
# typical file here, so every library and test program precompiles the ones
# most files include (one header set per target: the targets' flags differ).
set(BRENMOOR_STD_HEADERS <algorithm> <atomic> <chrono> <condition_variable> <cstdint> <cstdio>
    <cstdlib> <cstring> <deque> <functional> <list> <map> <memory> <mutex> <optional> <set>
    <string> <string_view> <thread> <unordered_map> <unordered_set> <utility> <vector>)
function(brenmoor_precompile name)
  target_precompile_headers(${name} PRIVATE ${ARGN})
  if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    target_compile_options(${name} PRIVATE "SHELL:-Xclang -fno-pch-timestamp")  # for ccache
  endif()
endfunction()

# brenmoor_library(name [LAST_CALLS] DEPS libs...): every *.cpp of the calling
# folder except tests, benchmarks and fuzz targets becomes the static library
# `name`. LAST_CALLS marks a library that callers may still call from their own
# statics' and thread_locals' destructors, after the library's statics would
# have gone: none of its statics, thread_locals included, may have a
# destructor (`T& x = *new T;` instead, or a type without one), which clang
# checks.
function(brenmoor_library name)
  cmake_parse_arguments(ARG "LAST_CALLS" "" "DEPS" ${ARGN})
  file(GLOB _src CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  list(FILTER _src EXCLUDE REGEX "_(test|bench|fuzz)\\.cpp$")
  add_library(${name} STATIC ${_src})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  brenmoor_precompile(${name} ${BRENMOOR_STD_HEADERS})
  if(BRENMOOR_FUZZ)
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer-no-link)
  endif()
  if(ARG_LAST_CALLS AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    target_compile_options(${name} PRIVATE -Werror=exit-time-destructors)
  endif()
  # GCC 12's optimiser also reports -Wstringop-overflow, or with that left out
  # -Warray-bounds, inside the standard library's inlined code: a memcpy "of
  # more than the largest object" (or at a "pointer overflow") in std::string's
  # operator+(const char*, std::string&&) (a literal before a string that a call
  # returned, a common line in every folder) and a write "into a region of size
  # 0" in std::vector's push_back and insert of a few bytes. The sizes it
  # reasons about are impossible, not the code's, and the sanitizer build checks
  # the real bounds. Only optimised GCC 12 builds of the libraries leave the two
  # out.
  if(BRENMOOR_GCC12)
    target_compile_options(${name} PRIVATE "$<$<NOT:$<CONFIG:Debug>>:-Wno-stringop-overflow;-Wno-array-bounds>")
  endif()
endfunction()

# brenmoor_tests(name LABEL label DEPS libs...): every *_test.cpp of the calling
# folder becomes one GoogleTest program, its suites registered in CTest (one
# test per suite, cmake/GTestSuites.cmake) with the folder's label so that
# `ctest -L label` runs one area. GoogleTest's headers join the precompiled set:
# they are the heaviest part of most test files.
function(brenmoor_tests name)
  cmake_parse_arguments(ARG "" "LABEL" "DEPS" ${ARGN})
  file(GLOB _src CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  if(NOT _src)
    return()
  endif()
  add_executable(${name} ${_src})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest_main GTest::gmock)
  # The same optimiser of GCC 12 also reports -Warray-bounds and
  # -Wstringop-overflow/-overread inside std::vector's inlined insert and
  # push_back, where the tests build their byte streams from literal bytes; those
  # tests run under AddressSanitizer, which checks the real bounds.
  if(BRENMOOR_GCC12)
    target_compile_options(${name} PRIVATE
      "$<$<NOT:$<CONFIG:Debug>>:-Wno-array-bounds;-Wno-stringop-overflow;-Wno-stringop-overread>")
  endif()
  brenmoor_precompile(${name} <gtest/gtest.h> ${BRENMOOR_STD_HEADERS})
  string(REGEX REPLACE "_tests$" "" _prefix ${name})
  set(_include ${CMAKE_CURRENT_BINARY_DIR}/${name}_suites_include.cmake)
  file(GENERATE OUTPUT ${_include} CONTENT
    "set(EXE [==[$<TARGET_FILE:${name}>]==])
set(PREFIX [==[${_prefix}]==])
set(LABEL [==[${ARG_LABEL}]==])
set(SLOW [==[$<TARGET_PROPERTY:${name},BRENMOOR_SLOW_SUITES>]==])
set(CMAKE [==[${CMAKE_COMMAND}]==])
set(DIR [==[${CMAKE_CURRENT_BINARY_DIR}]==])
set(OUT [==[${CMAKE_CURRENT_BINARY_DIR}/${name}_suites.cmake]==])
include([==[${PROJECT_SOURCE_DIR}/cmake/GTestSuites.cmake]==])
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${_include})
endfunction()

# brenmoor_slow_suites(program SUITE:SECONDS...): the suites of a test program
# that run long (SECONDS, what the suite took on two cores beside the other
# tests), which CTest then runs as shards side by side, the longest first
# (cmake/GTestSuites.cmake).
function(brenmoor_slow_suites name)
  set_property(TARGET ${name} APPEND PROPERTY BRENMOOR_SLOW_SUITES ${ARGN})
endfunction()

# brenmoor_x11_test(name SCRIPT file.py PROGRAM target LABEL label [COST n]
# [ARGS args...]): the calling folder's x11/file.py, a Python test on a real X
# server (testing/xrig.py), run with the program's path and ARGS (a window
# manager other than openbox, for one), under the system's Python, which has
# Xlib.
function(brenmoor_x11_test name)
  cmake_parse_arguments(ARG "" "SCRIPT;PROGRAM;LABEL;COST" "ARGS" ${ARGN})
  add_test(NAME ${name} COMMAND /usr/bin/python3 ${CMAKE_CURRENT_SOURCE_DIR}/x11/${ARG_SCRIPT}
           $<TARGET_FILE:${ARG_PROGRAM}> ${ARG_ARGS})
  set_tests_properties(${name} PROPERTIES LABELS ${ARG_LABEL} TIMEOUT 1500)
  if(ARG_COST)
    set_tests_properties(${name} PROPERTIES COST ${ARG_COST})
  endif()
endfunction()
