include(${CMAKE_CURRENT_LIST_DIR}/appshell.cmake)

# Static registration survives linking: a program linked like the real one
# (nav_link_application_whole) has the framework's classes that nothing
# references, and a plain static link would lose them (the control case).
add_library(nav_link_probe_classes STATIC ${CMAKE_CURRENT_SOURCE_DIR}/framework/probe/probe_class.cpp)
target_link_libraries(nav_link_probe_classes PUBLIC zozodi_framework)

foreach(kind whole plain)
  add_executable(registration_probe_${kind} ${CMAKE_CURRENT_SOURCE_DIR}/framework/probe/registration_probe.cpp)
  nav_executable_settings(registration_probe_${kind})
  target_link_libraries(registration_probe_${kind} PRIVATE zozodi_framework)
endforeach()
nav_link_application_whole(registration_probe_whole)
nav_link_whole(registration_probe_whole nav_link_probe_classes)
target_link_libraries(registration_probe_plain PRIVATE nav_link_probe_classes)

add_test(NAME StaticRegistration.ProgramLinkKeepsUnreferencedClasses
  COMMAND registration_probe_whole present zozodi.object zozodi.event zozodi.eventhandler zozodi.fsm
          zozodi.fsmstate zozodi.state.nop zozodi.state.finit zozodi.event.mouse zozodi.event.keyboard
          zozodi.event.joystick zozodi.test.linkprobe)
add_test(NAME StaticRegistration.PlainStaticLinkLosesThem
  COMMAND registration_probe_plain absent zozodi.test.linkprobe)
set_tests_properties(StaticRegistration.ProgramLinkKeepsUnreferencedClasses StaticRegistration.PlainStaticLinkLosesThem
  PROPERTIES LABELS framework)

# Frame test fixtures, and the drawing helpers of the graphics tests with
# this folder's own reference images.
target_sources(${NAV_TEST_TARGET} PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/frame_fixtures.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/graphics/support/surface_image.cpp)
target_compile_definitions(${NAV_TEST_TARGET} PRIVATE NAV_REFERENCE_FOLDER="framework")
target_link_libraries(${NAV_TEST_TARGET} PRIVATE dep::png)
