# Read by ctest (through the include files that nav_add_test_suites writes):
# lists a test program's suites when the program is newer than the last list
# and declares one test per suite. Set by the include file:
# NAV_SUITES_PROGRAM, NAV_SUITES_LIST, NAV_SUITES_LABEL, NAV_SUITES_TIMEOUT,
# NAV_SUITES_DIR, NAV_SUITES_ENV, NAV_SUITES_PER_TEST (suites whose tests
# each run in a process of their own).

# A name or value in a bracket argument that cannot end early.
function(_nav_suites_quote value out)
  set(eq "=")
  while(value MATCHES "]${eq}]")
    string(APPEND eq "=")
  endwhile()
  set(${out} "[${eq}[${value}]${eq}]" PARENT_SCOPE)
endfunction()

# Declares one test, run with the given filter. Every test program's include
# runs in one scope: a name that an earlier program has already taken gets
# the label in front ("e2e:MainMenu").
function(_nav_suites_add name filter)
  # (ctest reads this file without the project's policies: no IN_LIST.)
  list(FIND NAV_SUITES_TAKEN "${name}" taken)
  if(NOT taken EQUAL -1)
    set(name "${NAV_SUITES_LABEL}:${name}")
  endif()
  set(NAV_SUITES_TAKEN ${NAV_SUITES_TAKEN} "${name}" PARENT_SCOPE)
  add_test("${name}" "${NAV_SUITES_PROGRAM}" "--gtest_filter=${filter}")
  # A suite whose every test skipped (no data beside the checkout, no
  # display) is reported skipped, not passed: the test programs print the
  # line when no test of the run passed or failed.
  set_tests_properties("${name}" PROPERTIES
    WORKING_DIRECTORY "${NAV_SUITES_DIR}"
    LABELS "${NAV_SUITES_LABEL}"
    TIMEOUT "${NAV_SUITES_TIMEOUT}"
    ENVIRONMENT "${NAV_SUITES_ENV}"
    SKIP_REGULAR_EXPRESSION "Every test of this run skipped\\.")
endfunction()

# A suite's tests in one process (macros, so that the taken names reach the
# include's scope).
macro(_nav_suite suite)
  _nav_suites_add("${suite}" "${suite}.*")
endmacro()

# One test of a suite whose tests each need a process of their own
# (tests/process-per-test.txt).
macro(_nav_suite_test test)
  _nav_suites_add("${test}" "${test}")
endmacro()

if(NOT EXISTS "${NAV_SUITES_PROGRAM}")
  # Not built (yet): one failing test says so instead of a suite gone quiet.
  get_filename_component(_name "${NAV_SUITES_PROGRAM}" NAME)
  add_test("${_name}_NOT_BUILT" "${NAV_SUITES_PROGRAM}")
  set_tests_properties("${_name}_NOT_BUILT" PROPERTIES LABELS "${NAV_SUITES_LABEL}")
  return()
endif()

# The list is made again when the program is newer or the suites run a
# process per test have changed (its first line names them).
set(_stamp "# process per test: ${NAV_SUITES_PER_TEST}")
set(_stale ON)
if(EXISTS "${NAV_SUITES_LIST}" AND NOT "${NAV_SUITES_PROGRAM}" IS_NEWER_THAN "${NAV_SUITES_LIST}")
  file(STRINGS "${NAV_SUITES_LIST}" _first LIMIT_COUNT 1)
  if("${_first}" STREQUAL "${_stamp}")
    set(_stale OFF)
  endif()
endif()
if(_stale)
  execute_process(COMMAND "${NAV_SUITES_PROGRAM}" --gtest_list_tests
    WORKING_DIRECTORY "${NAV_SUITES_DIR}"
    TIMEOUT 120
    OUTPUT_VARIABLE _out ERROR_VARIABLE _err RESULT_VARIABLE _rc)
  if(NOT _rc EQUAL 0)
    # A program that cannot list its tests fails one test that shows why.
    get_filename_component(_name "${NAV_SUITES_PROGRAM}" NAME)
    add_test("${_name}_CANNOT_LIST" "${NAV_SUITES_PROGRAM}" --gtest_list_tests)
    set_tests_properties("${_name}_CANNOT_LIST" PROPERTIES LABELS "${NAV_SUITES_LABEL}"
      WORKING_DIRECTORY "${NAV_SUITES_DIR}" ENVIRONMENT "${NAV_SUITES_ENV}")
    return()
  endif()
  set(_script "${_stamp}\n")
  set(_suite "")
  set(_per_test OFF)
  string(REPLACE "\n" ";" _lines "${_out}")
  foreach(_line IN LISTS _lines)
    # Suites start in the first column ("Suite." or "Prefix/Suite/0.  # TypeParam = ..."),
    # their tests are indented ("  Test" or "  Test/0  # GetParam() = ...").
    if(_line MATCHES "^([^ #][^ ]*)\\.( |$)")
      set(_suite "${CMAKE_MATCH_1}")
      if(_suite MATCHES "(^|/)DISABLED_")
        set(_suite "")
        continue()
      endif()
      list(FIND NAV_SUITES_PER_TEST "${_suite}" _found)
      if(_found EQUAL -1)
        set(_per_test OFF)
        _nav_suites_quote("${_suite}" _quoted)
        string(APPEND _script "_nav_suite(${_quoted})\n")
      else()
        set(_per_test ON)
      endif()
    elseif(_per_test AND _suite AND _line MATCHES "^  ([^ #][^ ]*)")
      set(_test "${CMAKE_MATCH_1}")
      if(NOT _test MATCHES "^DISABLED_")
        _nav_suites_quote("${_suite}.${_test}" _quoted)
        string(APPEND _script "_nav_suite_test(${_quoted})\n")
      endif()
    endif()
  endforeach()
  file(WRITE "${NAV_SUITES_LIST}" "${_script}")
endif()
# include() shares this scope: NAV_SUITES_TAKEN carries on to the next
# program's list.
include("${NAV_SUITES_LIST}")
