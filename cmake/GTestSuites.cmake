# Registers one GoogleTest program's suites in CTest, one test per suite, when
# ctest starts (the program's CTest include file runs this script). A suite runs
# in one process, so the fixtures of its cases may share what is costly to make
# (a server with data no case changes) through SetUpTestSuite, and a cold run
# starts a few hundred processes instead of one per case.
#
# A suite that runs long alone would end a run on two cores late, one core
# working through it while the other has nothing left: the program's slow
# suites (brenmoor_slow_suites, cmake/Brenmoor.cmake) are cut into shards of
# about kShardSeconds each (in the sanitizer build), GoogleTest's own sharding
# dealing the suite's cases out in turn (GTEST_TOTAL_SHARDS, GTEST_SHARD_INDEX),
# every case in exactly one shard. Each shard carries its share of the suite's
# time as its COST, so that a ctest without the times of earlier runs starts the
# longest first.
#
# Inputs: EXE (the program), PREFIX (the tests' name prefix), LABEL, DIR (the
# working directory), SLOW (SUITE:SECONDS items), CMAKE (cmake), OUT (where the generated
# add_test lines are kept; they are made again whenever the program, this
# script or the include file that passes the inputs is newer).
#
# Each suite's CTest time-out only turns a hang that no wait of its own bounds
# (a tool it runs, the code under test blocking) into a failure; it is the X
# tests' 1500 s, far past the slowest suite beside every other test on two cores.

set(kShardSeconds 30)

if(NOT EXISTS "${EXE}")
  add_test("${PREFIX}/NOT_BUILT" "${EXE}")
  return()
endif()

# Appends to _script the lines that register the CTest test PREFIX/NAME, which
# runs the cases of SUITE (of its shard when ENV names one) and takes about
# COST seconds (none when empty).
function(_suite_test name suite env cost)
  set(_props "LABELS [==[${LABEL}]==] WORKING_DIRECTORY [==[${DIR}]==] TIMEOUT 1500")
  if(env)
    string(APPEND _props " ENVIRONMENT [==[${env}]==]")
  endif()
  if(cost)
    string(APPEND _props " COST ${cost}")
  endif()
  string(APPEND _script
    "add_test([==[${PREFIX}/${name}]==] [==[${EXE}]==] [==[--gtest_filter=${suite}.*]==])\n"
    "set_tests_properties([==[${PREFIX}/${name}]==] PROPERTIES ${_props})\n")
  set(_script "${_script}" PARENT_SCOPE)
endfunction()

# The suites and their numbers of cases, in the program's order.
function(_list_suites)
  execute_process(COMMAND "${EXE}" --gtest_list_tests
    WORKING_DIRECTORY "${DIR}"
    OUTPUT_VARIABLE _list ERROR_VARIABLE _err RESULT_VARIABLE _rc
    TIMEOUT 60)
  if(NOT _rc EQUAL 0)
    message(FATAL_ERROR "${EXE} --gtest_list_tests failed (${_rc}):\n${_list}\n${_err}")
  endif()
  set(_suites "")
  string(REPLACE "\n" ";" _lines "${_list}")
  foreach(_line IN LISTS _lines)
    # Suites are the unindented lines ("Suite." with an optional comment), their
    # cases the indented ones after them.
    if(_line MATCHES "^([A-Za-z0-9_/]+)\\.")
      set(_suite "${CMAKE_MATCH_1}")
      list(APPEND _suites "${_suite}")
      set(_cases_${_suite} 0)
    elseif(_line MATCHES "^  [A-Za-z0-9_/]" AND NOT _line MATCHES "^  DISABLED_")
      math(EXPR _cases_${_suite} "${_cases_${_suite}} + 1")
    endif()
  endforeach()
  set(_suites "${_suites}" PARENT_SCOPE)
  foreach(_suite IN LISTS _suites)
    set(_cases_${_suite} "${_cases_${_suite}}" PARENT_SCOPE)
  endforeach()
endfunction()

# Writes OUT: every suite's test, the slow ones as shards. A function, so that
# what it learns of one program does not leak into the next one's (all the
# programs' include files run in one scope).
function(_write_suites)
  _list_suites()
  set(_script "")
  foreach(_item IN LISTS SLOW)
    # A slow suite the program lacks (renamed, removed, mistyped) is a test
    # that fails under the item's name, so the stale line is seen.
    string(REGEX MATCH "^([A-Za-z0-9_/]+):([0-9]+)$" _ok "${_item}")
    list(FIND _suites "${CMAKE_MATCH_1}" _at)
    if(NOT _ok OR _at LESS 0)
      string(APPEND _script "add_test([==[${PREFIX}/NOT_A_SUITE/${_item}]==] [==[${CMAKE}]==] -E false)\n")
      continue()
    endif()
    set(_seconds_${CMAKE_MATCH_1} ${CMAKE_MATCH_2})
  endforeach()
  foreach(_suite IN LISTS _suites)
    if(_suite MATCHES "^DISABLED_" OR _cases_${_suite} EQUAL 0)
      continue()
    endif()
    if(NOT DEFINED _seconds_${_suite})
      _suite_test("${_suite}" "${_suite}" "" "")
      continue()
    endif()
    # A shard per kShardSeconds of the suite, no more than it has cases; a suite
    # of one shard keeps its name and only carries its time.
    math(EXPR _shards "(${_seconds_${_suite}} + ${kShardSeconds} - 1) / ${kShardSeconds}")
    if(_shards GREATER _cases_${_suite})
      set(_shards ${_cases_${_suite}})
    endif()
    math(EXPR _cost "(${_seconds_${_suite}} + ${_shards} - 1) / ${_shards}")
    if(_shards LESS 2)
      _suite_test("${_suite}" "${_suite}" "" ${_cost})
      continue()
    endif()
    math(EXPR _last "${_shards} - 1")
    foreach(_i RANGE ${_last})
      math(EXPR _n "${_i} + 1")
      _suite_test("${_suite}/${_n}of${_shards}" "${_suite}"
                  "GTEST_TOTAL_SHARDS=${_shards};GTEST_SHARD_INDEX=${_i}" ${_cost})
    endforeach()
  endforeach()
  file(WRITE "${OUT}" "${_script}")
endfunction()

if(NOT EXISTS "${OUT}" OR "${EXE}" IS_NEWER_THAN "${OUT}"
   OR "${CMAKE_CURRENT_LIST_FILE}" IS_NEWER_THAN "${OUT}"
   OR "${CMAKE_PARENT_LIST_FILE}" IS_NEWER_THAN "${OUT}")
  _write_suites()
endif()
include("${OUT}")
