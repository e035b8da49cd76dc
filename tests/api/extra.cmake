# The program itself is started by a test (the server from the device
# configuration, closed through the API).
if(TARGET zozodi)
  add_dependencies(${NAV_TEST_TARGET} zozodi)
  target_compile_definitions(${NAV_TEST_TARGET} PRIVATE NAV_PROGRAM="$<TARGET_FILE:zozodi>")
endif()
