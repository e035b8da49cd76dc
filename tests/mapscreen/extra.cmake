# The map commands draw the demo town built with the program, with the
# style and fonts installed with it.
add_dependencies(${NAV_TEST_TARGET} nav_demo_map nav_style nav_fonts)
