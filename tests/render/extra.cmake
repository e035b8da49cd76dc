# The map style test reads the style installed with the program, the demo
# town built with it and a Liechtenstein map that mapgen writes.
add_dependencies(${NAV_TEST_TARGET} nav_style nav_demo_map mapgen nav_poi_markers)
target_compile_definitions(${NAV_TEST_TARGET} PRIVATE MAPGEN_PATH="$<TARGET_FILE:mapgen>")

# The drawing helpers of the graphics tests with this folder's own
# reference images.
target_sources(${NAV_TEST_TARGET} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/graphics/support/surface_image.cpp)
target_compile_definitions(${NAV_TEST_TARGET} PRIVATE NAV_REFERENCE_FOLDER="render")
target_link_libraries(${NAV_TEST_TARGET} PRIVATE dep::png)

# The text tests draw with the fonts installed in the program folder.
add_dependencies(${NAV_TEST_TARGET} nav_fonts)
