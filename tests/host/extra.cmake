# The replayed drive is written by the NMEA stream generator, in-process.
target_link_libraries(${NAV_TEST_TARGET} PRIVATE nmeagen)
