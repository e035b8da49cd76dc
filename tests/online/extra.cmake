# The program itself is started by a test (the HTTP library's start and end).
if(TARGET zozodi)
  add_dependencies(${NAV_TEST_TARGET} zozodi)
  target_compile_definitions(${NAV_TEST_TARGET} PRIVATE NAV_PROGRAM="$<TARGET_FILE:zozodi>")
endif()
