# Lisp test files: each one is a CTest of its own, run by lisp_test_runner
# on the booted run time after the harness in lisp/test/. By hand:
#   build/test/tests/lisp_test_runner lisp/test/harness.lisp tests/lisp/engine_functions.lisp
add_executable(lisp_test_runner ${CMAKE_CURRENT_LIST_DIR}/runner/lisp_test_runner.cpp)
nav_executable_settings(lisp_test_runner)
target_link_libraries(lisp_test_runner PRIVATE navcore_lisp)

file(GLOB _nav_lisp_tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.lisp)
foreach(_file IN LISTS _nav_lisp_tests)
  get_filename_component(_name ${_file} NAME_WE)
  add_test(NAME lisp.${_name}
    COMMAND lisp_test_runner ${PROJECT_SOURCE_DIR}/lisp/test/harness.lisp ${_file})
  set_tests_properties(lisp.${_name} PROPERTIES LABELS ${NAV_TEST_LABEL} TIMEOUT 120 SKIP_RETURN_CODE 77
    ENVIRONMENT "LSAN_OPTIONS=suppressions=${CMAKE_CURRENT_LIST_DIR}/../lsan.supp")
endforeach()

# A knowledge base compiled ahead of time by the build's ecl program, loaded
# into a fresh image, answers as its evaluated definitions do.
add_test(NAME lisp.prolog_aot
  COMMAND ${NAV_ECL} --norc --shell ${CMAKE_CURRENT_LIST_DIR}/aot/prolog_aot.lisp --
          ${NAV_ECL} ${PROJECT_SOURCE_DIR}/lisp/paiprolog ${CMAKE_CURRENT_BINARY_DIR}/prolog_aot)
set_tests_properties(lisp.prolog_aot PROPERTIES LABELS ${NAV_TEST_LABEL} TIMEOUT 300)
