# Guidance against the stand-in message engine: its own program, since it
# runs Lisp on the test program's Lisp thread (skipped under
# ThreadSanitizer, whose deferred signals the collector cannot live with),
# while route following's tests above run everywhere. Real "route_nav"
# threads run in child processes of their own.
file(GLOB _nav_guidance_srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/guidance/*_cases.cpp)
if(_nav_guidance_srcs)
  add_executable(test_nav_guidance ${_nav_guidance_srcs} ${_nav_test_checks})
  nav_executable_settings(test_nav_guidance)
  target_include_directories(test_nav_guidance PRIVATE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_LIST_DIR}/guidance)
  target_link_libraries(test_nav_guidance PRIVATE nav_all nav_test_support GTest::gmock GTest::gtest_main)
  nav_link_application_whole(test_nav_guidance)
  nav_add_test_suites(test_nav_guidance LABEL ${NAV_TEST_LABEL} TIMEOUT ${_nav_test_timeout}
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    ENVIRONMENT "LSAN_OPTIONS=suppressions=${CMAKE_CURRENT_SOURCE_DIR}/lsan.supp")
endif()

# Guidance with the program's own message engine and rule base in place of
# the stand-in: junction scenes, message commits into recording sinks, the
# marker hand-over and the real thread. Lisp runs on the program's Lisp
# thread, so these skip under ThreadSanitizer as the cases above do.
file(GLOB _nav_rules_srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/rules/*_cases.cpp)
if(_nav_rules_srcs)
  add_executable(test_nav_rules ${_nav_rules_srcs} ${_nav_test_checks})
  nav_executable_settings(test_nav_rules)
  target_include_directories(test_nav_rules PRIVATE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_LIST_DIR}/rules)
  target_link_libraries(test_nav_rules PRIVATE nav_all nav_test_support GTest::gmock GTest::gtest_main)
  nav_link_application_whole(test_nav_rules)
  nav_add_test_suites(test_nav_rules LABEL ${NAV_TEST_LABEL} TIMEOUT ${_nav_test_timeout}
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    ENVIRONMENT "LSAN_OPTIONS=suppressions=${CMAKE_CURRENT_SOURCE_DIR}/lsan.supp")
endif()

# The voice prompts of the build's program folder against the clip names of
# the program's rule base; Lisp on the test program's Lisp thread, as above.
file(GLOB _nav_voice_srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/voice/*_cases.cpp)
if(_nav_voice_srcs)
  add_executable(test_nav_voice ${_nav_voice_srcs} ${_nav_test_checks})
  nav_executable_settings(test_nav_voice)
  target_include_directories(test_nav_voice PRIVATE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_LIST_DIR})
  target_link_libraries(test_nav_voice PRIVATE nav_all nav_test_support GTest::gmock GTest::gtest_main)
  nav_link_application_whole(test_nav_voice)
  # The threaded drive replays a drive of the demo town and compares it
  # with guidance-replay's.
  target_link_libraries(test_nav_voice PRIVATE guidance_replay_lib)
  add_dependencies(test_nav_voice nav_voice_prompts nav_demo_map guidance-replay)
  target_compile_definitions(test_nav_voice PRIVATE NAV_PROGRAM_DIR="${PROJECT_BINARY_DIR}/apps"
                             NAV_VOICE_TEXTS="${PROJECT_SOURCE_DIR}/resources/voice"
                             NAV_DEMO_MAP="${PROJECT_BINARY_DIR}/maps/demo-town.ndb"
                             GUIDANCE_REPLAY_PATH="$<TARGET_FILE:guidance-replay>")
  nav_add_test_suites(test_nav_voice LABEL ${NAV_TEST_LABEL} TIMEOUT ${_nav_test_timeout}
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    ENVIRONMENT "LSAN_OPTIONS=suppressions=${CMAKE_CURRENT_SOURCE_DIR}/lsan.supp")
endif()
