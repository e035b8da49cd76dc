# The settings pages' test helpers (a test application object among them).
target_sources(${NAV_TEST_TARGET} PRIVATE ${CMAKE_CURRENT_LIST_DIR}/settings_test_support.cpp)
# The language files of the program (page texts in the current language).
target_compile_definitions(${NAV_TEST_TARGET} PRIVATE NAV_LANGRES_DIR="${PROJECT_SOURCE_DIR}/resources/langres")
# Drawings compared with references kept in tests/settings/reference.
target_sources(${NAV_TEST_TARGET} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/graphics/support/surface_image.cpp)
target_compile_definitions(${NAV_TEST_TARGET} PRIVATE NAV_REFERENCE_FOLDER="settings")
target_link_libraries(${NAV_TEST_TARGET} PRIVATE dep::png)
