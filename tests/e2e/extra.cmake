# The running program, the map writer and the demo town map.
add_dependencies(${NAV_TEST_TARGET} zozodi mapgen nav_demo_map)
target_compile_definitions(${NAV_TEST_TARGET} PRIVATE NAV_PROGRAM="$<TARGET_FILE:zozodi>"
  MAPGEN_PATH="$<TARGET_FILE:mapgen>" DEMO_MAP_PATH="${PROJECT_BINARY_DIR}/maps/demo-town.ndb")
