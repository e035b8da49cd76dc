# Registers a GoogleTest program with ctest as one test per test suite (all
# of a suite's tests in one process, `--gtest_filter=Suite.*`), found when
# ctest starts by asking the program for its list.
#
# A test process of the sanitizer build costs a third of a second or more
# before its first test runs (the sanitizers register and later scan the
# program's several hundred thousand globals), which over thousands of tests
# was a third of the suite's time. A suite's tests share a fixture and were
# always meant to run one after another in one process, as they do when the
# program is run by hand; separate suites still run in processes of their own.
#
#   nav_add_test_suites(<target> LABEL <label> TIMEOUT <seconds>
#                       WORKING_DIRECTORY <dir> [ENVIRONMENT <var=value>...])
#
# A suite named in NAV_PROCESS_PER_TEST (read from tests/process-per-test.txt)
# runs each of its tests in a process of its own instead.
function(nav_add_test_suites target)
  cmake_parse_arguments(A "" "LABEL;TIMEOUT;WORKING_DIRECTORY" "ENVIRONMENT" ${ARGN})
  set(include_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake")
  set(list_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites_list.cmake")
  string(JOIN ";" env ${A_ENVIRONMENT})
  string(JOIN ";" per_test ${NAV_PROCESS_PER_TEST})
  file(GENERATE OUTPUT "${include_file}" CONTENT
"set(NAV_SUITES_PROGRAM [==[$<TARGET_FILE:${target}>]==])
set(NAV_SUITES_LIST [==[${list_file}]==])
set(NAV_SUITES_LABEL [==[${A_LABEL}]==])
set(NAV_SUITES_TIMEOUT [==[${A_TIMEOUT}]==])
set(NAV_SUITES_DIR [==[${A_WORKING_DIRECTORY}]==])
set(NAV_SUITES_ENV [==[${env}]==])
set(NAV_SUITES_PER_TEST [==[${per_test}]==])
include([==[${NAV_TEST_SUITES_SCRIPT}]==])
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
endfunction()

set(NAV_TEST_SUITES_SCRIPT "${CMAKE_CURRENT_LIST_DIR}/TestSuitesList.cmake")
