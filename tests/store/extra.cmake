# ICU's BOCU-1 converter is the independent oracle of the BOCU-1 tests; the
# engine itself never links ICU.
target_link_libraries(${NAV_TEST_TARGET} PRIVATE dep::icu_uc)
