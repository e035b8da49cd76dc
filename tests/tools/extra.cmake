# The command-line tools run as their own processes.
add_dependencies(${NAV_TEST_TARGET} ndb-dump)
target_compile_definitions(${NAV_TEST_TARGET} PRIVATE NDB_DUMP_PATH="$<TARGET_FILE:ndb-dump>")
