# Pages drawn with the fonts installed with the program and compared with
# references kept in tests/locationscreens/reference.
add_dependencies(${NAV_TEST_TARGET} nav_fonts)
target_sources(${NAV_TEST_TARGET} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/graphics/support/surface_image.cpp)
target_compile_definitions(${NAV_TEST_TARGET} PRIVATE NAV_REFERENCE_FOLDER="locationscreens")
target_link_libraries(${NAV_TEST_TARGET} PRIVATE dep::png)
