# The replayed drive is written by the NMEA stream generator, in-process.
target_link_libraries(${NAV_TEST_TARGET} PRIVATE nmeagen)

# The program itself, started as a process by the map-opening screen's test.
add_dependencies(${NAV_TEST_TARGET} zozodi nav_style nav_fonts nav_demo_map)
target_compile_definitions(${NAV_TEST_TARGET} PRIVATE NAV_PROGRAM="$<TARGET_FILE:zozodi>")

# The map-opening pages against reference images (tests/host/reference).
target_sources(${NAV_TEST_TARGET} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/graphics/support/surface_image.cpp)
target_compile_definitions(${NAV_TEST_TARGET} PRIVATE NAV_REFERENCE_FOLDER="host")
target_link_libraries(${NAV_TEST_TARGET} PRIVATE dep::png)
