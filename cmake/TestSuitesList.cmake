# Read by ctest (through the include files that nav_add_test_suites writes):
# lists a test program's suites when the program is newer than the last list
# and declares one test per suite. Set by the include file:
# NAV_SUITES_PROGRAM, NAV_SUITES_LIST, NAV_SUITES_LABEL, NAV_SUITES_TIMEOUT,
# NAV_SUITES_DIR, NAV_SUITES_ENV.

# A name or value in a bracket argument that cannot end early.
function(_nav_suites_quote value out)
  set(eq "=")
  while(value MATCHES "]${eq}]")
    string(APPEND eq "=")
  endwhile()
  set(${out} "[${eq}[${value}]${eq}]" PARENT_SCOPE)
endfunction()

# Declares one suite's test. Every test program's include runs in one scope:
# a suite name that an earlier program has already taken gets the label in
# front ("e2e:MainMenu").
function(_nav_suite suite)
  set(name "${suite}")
  # (ctest reads this file without the project's policies: no IN_LIST.)
  list(FIND NAV_SUITES_TAKEN "${name}" taken)
  if(NOT taken EQUAL -1)
    set(name "${NAV_SUITES_LABEL}:${suite}")
  endif()
  set(NAV_SUITES_TAKEN ${NAV_SUITES_TAKEN} "${name}" PARENT_SCOPE)
  add_test("${name}" "${NAV_SUITES_PROGRAM}" "--gtest_filter=${suite}.*")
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

if(NOT EXISTS "${NAV_SUITES_PROGRAM}")
  # Not built (yet): one failing test says so instead of a suite gone quiet.
  get_filename_component(_name "${NAV_SUITES_PROGRAM}" NAME)
  add_test("${_name}_NOT_BUILT" "${NAV_SUITES_PROGRAM}")
  set_tests_properties("${_name}_NOT_BUILT" PROPERTIES LABELS "${NAV_SUITES_LABEL}")
  return()
endif()

if(NOT EXISTS "${NAV_SUITES_LIST}" OR "${NAV_SUITES_PROGRAM}" IS_NEWER_THAN "${NAV_SUITES_LIST}")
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
  set(_script "")
  string(REPLACE "\n" ";" _lines "${_out}")
  foreach(_line IN LISTS _lines)
    # Suites start in the first column ("Suite." or "Prefix/Suite/0.  # TypeParam = ..."),
    # their tests are indented.
    if(NOT _line MATCHES "^([^ #][^ ]*)\\.( |$)")
      continue()
    endif()
    set(_suite "${CMAKE_MATCH_1}")
    if(NOT _suite MATCHES "(^|/)DISABLED_")
      _nav_suites_quote("${_suite}" _quoted)
      string(APPEND _script "_nav_suite(${_quoted})\n")
    endif()
  endforeach()
  file(WRITE "${NAV_SUITES_LIST}" "${_script}")
endif()
# include() shares this scope: NAV_SUITES_TAKEN carries on to the next
# program's list.
include("${NAV_SUITES_LIST}")
