# The project's version, which the engine's version text must carry.
target_compile_definitions(${NAV_TEST_TARGET} PRIVATE NAV_PROJECT_VERSION="${PROJECT_VERSION}")
