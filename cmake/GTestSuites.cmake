# Registers one GoogleTest program's suites in CTest, one test per suite, when
# ctest starts (the program's CTest include file runs this script). A suite runs
# in one process, so the fixtures of its cases may share what is costly to make
# (a server with data no case changes) through SetUpTestSuite, and a cold run
# starts a few hundred processes instead of one per case.
#
# Inputs: EXE (the program), PREFIX (the tests' name prefix), LABEL, DIR (the
# working directory), OUT (where the generated add_test lines are kept; they
# are made again whenever the program or this script is newer).
#
# Each suite's CTest time-out only turns a hang that no wait of its own bounds
# (a tool it runs, the code under test blocking) into a failure; it is the X
# tests' 1500 s, far past the slowest suite beside every other test on two cores.

if(NOT EXISTS "${EXE}")
  add_test("${PREFIX}/NOT_BUILT" "${EXE}")
  return()
endif()

if(NOT EXISTS "${OUT}" OR "${EXE}" IS_NEWER_THAN "${OUT}"
   OR "${CMAKE_CURRENT_LIST_FILE}" IS_NEWER_THAN "${OUT}")
  execute_process(COMMAND "${EXE}" --gtest_list_tests
    WORKING_DIRECTORY "${DIR}"
    OUTPUT_VARIABLE _list ERROR_VARIABLE _err RESULT_VARIABLE _rc
    TIMEOUT 60)
  if(NOT _rc EQUAL 0)
    message(FATAL_ERROR "${EXE} --gtest_list_tests failed (${_rc}):\n${_list}\n${_err}")
  endif()
  set(_script "")
  string(REPLACE "\n" ";" _lines "${_list}")
  foreach(_line IN LISTS _lines)
    # Suites are the unindented lines ("Suite." with an optional comment).
    if(_line MATCHES "^([A-Za-z0-9_/]+)\\.")
      set(_suite "${CMAKE_MATCH_1}")
      if(_suite MATCHES "^DISABLED_")
        continue()
      endif()
      string(APPEND _script
        "add_test([==[${PREFIX}/${_suite}]==] [==[${EXE}]==] [==[--gtest_filter=${_suite}.*]==])\n"
        "set_tests_properties([==[${PREFIX}/${_suite}]==] PROPERTIES LABELS [==[${LABEL}]==]"
        " WORKING_DIRECTORY [==[${DIR}]==] TIMEOUT 1500)\n")
    endif()
  endforeach()
  file(WRITE "${OUT}" "${_script}")
endif()
include("${OUT}")
