# The application object's test classes and fixture.
target_sources(${NAV_TEST_TARGET} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/app/app_test_support.cpp)

# The class census: what the program registers (tools/class-census, linked
# like the program, without test code) against tests/app/data/class-census.txt.
# A failure names the key and what to change in the list or the code.
add_test(NAME ClassCensus.RegistryMatchesCensus
  COMMAND class-census --check ${CMAKE_CURRENT_SOURCE_DIR}/app/data/class-census.txt)
# Every concrete registered key built by name and destroyed, each in a child
# process that must exit cleanly (constructors start threads and singletons).
add_test(NAME ClassCensus.BuildByNameEveryConcreteKey
  COMMAND class-census --build ${CMAKE_CURRENT_SOURCE_DIR}/app/data/class-census.txt)
# The global objects made before main (tests/app/data/global-objects.txt):
# start-up and exit in a child process, each object torn down in the reverse
# order of its making and never used after its teardown.
add_test(NAME ClassCensus.GlobalObjectsMadeBeforeMainTornDownInReverse
  COMMAND class-census --globals ${CMAKE_CURRENT_SOURCE_DIR}/app/data/global-objects.txt)
set_tests_properties(ClassCensus.RegistryMatchesCensus ClassCensus.BuildByNameEveryConcreteKey
  ClassCensus.GlobalObjectsMadeBeforeMainTornDownInReverse PROPERTIES
  LABELS app TIMEOUT 600
  ENVIRONMENT "LSAN_OPTIONS=suppressions=${CMAKE_CURRENT_SOURCE_DIR}/lsan.supp")
target_compile_definitions(${NAV_TEST_TARGET} PRIVATE
  NAV_CLASS_CENSUS="${CMAKE_CURRENT_SOURCE_DIR}/app/data/class-census.txt"
  NAV_CLASS_CENSUS_TOOL="$<TARGET_FILE:class-census>")
add_dependencies(${NAV_TEST_TARGET} class-census)
