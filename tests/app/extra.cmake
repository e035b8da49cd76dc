# The application object's test classes and fixture.
target_sources(${NAV_TEST_TARGET} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/app/app_test_support.cpp)
