# Tests of the application object, its window and its plug-ins.
target_link_libraries(${NAV_TEST_TARGET} PRIVATE dep::png)

# Plug-in libraries for the plug-in repository test, built as "*.nsp" files
# into one folder; the test copies the ones it needs next to files that are
# not libraries.
set(_plugin_dir ${CMAKE_CURRENT_BINARY_DIR}/test_plugins)
# target file-name definition
foreach(_spec
    "alpha alpha.nsp PLUGIN_NAME=Alpha"
    "beta BETA.NSP PLUGIN_NAME=Beta"
    "long long.nsp PLUGIN_FILLS_BUFFER"
    "nameless nameless.nsp PLUGIN_NAMELESS")
  separate_arguments(_args UNIX_COMMAND "${_spec}")
  list(GET _args 0 _name)
  list(GET _args 1 _file)
  list(GET _args 2 _define)
  add_library(test_plugin_${_name} MODULE ${CMAKE_CURRENT_LIST_DIR}/plugins/test_plugin.c)
  target_compile_definitions(test_plugin_${_name} PRIVATE ${_define})
  set_target_properties(test_plugin_${_name} PROPERTIES
    PREFIX "" OUTPUT_NAME "${_file}" SUFFIX ""
    LIBRARY_OUTPUT_DIRECTORY ${_plugin_dir})
  add_dependencies(${NAV_TEST_TARGET} test_plugin_${_name})
endforeach()
target_compile_definitions(${NAV_TEST_TARGET} PRIVATE NAV_TEST_PLUGINS="${_plugin_dir}")

# The SDL window on a virtual X server: the test draws a frame and reads it
# back from the server with xwd.
nav_add_xvfb_test(SdlWindow.UnderXvfb framework "SdlWindowUnderXvfb.*" 160)
