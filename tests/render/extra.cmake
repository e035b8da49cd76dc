# The map style test reads the style installed with the program, the demo
# town built with it and a Liechtenstein map that mapgen writes.
add_dependencies(${NAV_TEST_TARGET} nav_style nav_demo_map mapgen)
target_compile_definitions(${NAV_TEST_TARGET} PRIVATE MAPGEN_PATH="$<TARGET_FILE:mapgen>")
