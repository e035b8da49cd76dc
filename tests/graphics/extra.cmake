# Helpers of the graphics tests: surfaces to PNG and reference comparison.
target_sources(${NAV_TEST_TARGET} PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/support/surface_image.cpp)
target_link_libraries(${NAV_TEST_TARGET} PRIVATE dep::png)
