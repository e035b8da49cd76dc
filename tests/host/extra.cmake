# The replayed drive is written by the NMEA stream generator, in-process.
target_link_libraries(${NAV_TEST_TARGET} PRIVATE nmeagen)

# The program itself, started as a process by the map-opening screen's test.
add_dependencies(${NAV_TEST_TARGET} zozodi)
target_compile_definitions(${NAV_TEST_TARGET} PRIVATE NAV_PROGRAM="$<TARGET_FILE:zozodi>")
