# NMEA fixtures come from the stream generator, in-process.
target_link_libraries(${NAV_TEST_TARGET} PRIVATE nmeagen)
