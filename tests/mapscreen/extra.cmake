# The map commands draw the demo town built with the program, with the
# style and fonts installed with it.
add_dependencies(${NAV_TEST_TARGET} nav_demo_map nav_style nav_fonts)

# Drawings compared with references kept in tests/mapscreen/reference.
target_sources(${NAV_TEST_TARGET} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/graphics/support/surface_image.cpp)
target_compile_definitions(${NAV_TEST_TARGET} PRIVATE NAV_REFERENCE_FOLDER="mapscreen")
target_link_libraries(${NAV_TEST_TARGET} PRIVATE dep::png)

# The language files of the program (the traffic panel's texts).
target_compile_definitions(${NAV_TEST_TARGET} PRIVATE NAV_LANGRES_DIR="${PROJECT_SOURCE_DIR}/resources/langres")
