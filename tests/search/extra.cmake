# The search screens' stores run on the demo town, built with the program;
# the keyboard's tests read the layouts the program comes with.
add_dependencies(${NAV_TEST_TARGET} nav_demo_map nav_resources)
target_compile_definitions(${NAV_TEST_TARGET} PRIVATE NAV_DEMO_MAP="${PROJECT_BINARY_DIR}/maps/demo-town.ndb"
  NAV_DEMO_SCENE="${PROJECT_SOURCE_DIR}/resources/maps/demo-town.json")

# The keyboard tapped in a real window through the tests' pointer helper.
nav_add_xvfb_test(Keyboard.UnderXvfb search "KeyboardUnderXvfb.*" 142)
