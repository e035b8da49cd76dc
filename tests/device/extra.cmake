# Ogg Vorbis prompts of the audio tests, encoded from generated tones with
# oggenc into the build tree. (The tests decode with Tremor, which exports the
# same symbols as libvorbis: the encoder stays a separate program.)
find_program(NAV_OGGENC oggenc REQUIRED)
add_executable(device_tone_wav ${CMAKE_CURRENT_LIST_DIR}/tools/tone_wav.cpp)
nav_executable_settings(device_tone_wav)

set(_prompt_dir ${CMAKE_CURRENT_BINARY_DIR}/device_prompts)
set(_prompts "")
# name channels rate milliseconds frequency
foreach(_spec
    "tone_a 1 22050 300 440"
    "tone_b 1 22050 400 660"
    "tone_c 1 22050 500 880"
    "1sec 1 22050 1000 0"
    "stereo 2 44100 300 550"
    "long 1 22050 12000 330")
  separate_arguments(_args UNIX_COMMAND "${_spec}")
  list(POP_FRONT _args _name)
  add_custom_command(
    OUTPUT ${_prompt_dir}/${_name}.ogg
    COMMAND ${CMAKE_COMMAND} -E make_directory ${_prompt_dir}
    COMMAND device_tone_wav ${_prompt_dir}/${_name}.wav ${_args}
    COMMAND ${NAV_OGGENC} -Q -o ${_prompt_dir}/${_name}.ogg ${_prompt_dir}/${_name}.wav
    DEPENDS device_tone_wav
    VERBATIM)
  list(APPEND _prompts ${_prompt_dir}/${_name}.ogg)
endforeach()
add_custom_target(device_prompts DEPENDS ${_prompts})
add_dependencies(${NAV_TEST_TARGET} device_prompts)
target_compile_definitions(${NAV_TEST_TARGET} PRIVATE NAV_DEVICE_PROMPTS="${_prompt_dir}")

# The program itself, started as a process by the shell tests.
add_dependencies(${NAV_TEST_TARGET} zozodi)
target_compile_definitions(${NAV_TEST_TARGET} PRIVATE NAV_PROGRAM="$<TARGET_FILE:zozodi>")
target_link_libraries(${NAV_TEST_TARGET} PRIVATE dep::png)

# The program's window on a virtual X server, compared with the frame of a
# headless run.
nav_add_xvfb_test(Shell.UnderXvfb device "ShellUnderXvfb.*" 120)

# The About box test types Ctrl+A and Enter into the program's window
# through Xlib, as a keyboard would.
find_library(NAV_X11_LIB X11 REQUIRED)
target_link_libraries(${NAV_TEST_TARGET} PRIVATE ${NAV_X11_LIB})

# The voice prompts of the build's program folder, played through the
# voice guidance.
add_dependencies(${NAV_TEST_TARGET} nav_voice_prompts)
target_compile_definitions(${NAV_TEST_TARGET} PRIVATE NAV_PROGRAM_DIR="${PROJECT_BINARY_DIR}/apps")

# The program's language files and the project's version (the About box's
# words).
target_compile_definitions(${NAV_TEST_TARGET} PRIVATE NAV_LANGRES_DIR="${PROJECT_SOURCE_DIR}/resources/langres"
                           NAV_PROJECT_VERSION="${PROJECT_VERSION}")

# A new program folder reads the resources installed in the build's program
# folder.
add_dependencies(${NAV_TEST_TARGET} nav_resources nav_routes nav_images nav_strres nav_style nav_fonts)
