# Build rules shared by every folder: warnings, sanitizers, ccache, and the two
# helpers that turn a folder into one static library and one test program.

add_compile_options(-Wall -Wextra)

# GCC 12's optimiser warns -Wrestrict inside std::string's operator+ and append
# with impossible sizes (GCC bug 105329, fixed in GCC 13): the value ranges it
# tracks through the inlined library are wrong, not the code. Only optimised
# builds of GCC 12 see it, so only they leave that one warning out.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 12
   AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  set(BRENMOOR_GCC12 ON)
  add_compile_options($<$<NOT:$<CONFIG:Debug>>:-Wno-restrict>)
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

# BRENMOOR_FUZZ: a clang build of the libraries instrumented for libFuzzer, in
# which only the fuzz targets are built (target `fuzzers`).
option(BRENMOOR_FUZZ "Build the libFuzzer targets" OFF)
if(BRENMOOR_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
  set(CMAKE_C_COMPILER_LAUNCHER ${CCACHE_PROGRAM})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${CCACHE_PROGRAM})
endif()

# brenmoor_library(name DEPS libs...): every *.cpp of the calling folder except
# tests, benchmarks and fuzz targets becomes the static library `name`.
function(brenmoor_library name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB _src CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  list(FILTER _src EXCLUDE REGEX "_(test|bench|fuzz)\\.cpp$")
  add_library(${name} STATIC ${_src})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
endfunction()

# brenmoor_tests(name LABEL label DEPS libs...): every *_test.cpp of the calling
# folder becomes one GoogleTest program, its cases registered in CTest with the
# folder's label so that `ctest -L label` runs one area.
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
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    PROPERTIES LABELS ${ARG_LABEL}
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
endfunction()
