# The program itself is started by a test (the HTTP library's start and end).
if(TARGET zozodi)
  add_dependencies(${NAV_TEST_TARGET} zozodi)
  target_compile_definitions(${NAV_TEST_TARGET} PRIVATE NAV_PROGRAM="$<TARGET_FILE:zozodi>")
endif()
# The language files of the program (status texts in the current language).
target_compile_definitions(${NAV_TEST_TARGET} PRIVATE NAV_LANGRES_DIR="${PROJECT_SOURCE_DIR}/resources/langres")
# Drawings compared with references kept in tests/online/reference.
target_sources(${NAV_TEST_TARGET} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/graphics/support/surface_image.cpp)
target_compile_definitions(${NAV_TEST_TARGET} PRIVATE NAV_REFERENCE_FOLDER="online")
target_link_libraries(${NAV_TEST_TARGET} PRIVATE dep::png)
