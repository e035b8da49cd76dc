# Makes one voice set: every clip of TEXT spoken by espeak-ng (ESPEAK) and
# encoded by oggenc (OGGENC) into OUT/<clip>.ogg, and OUT/1sec.ogg, one
# second of silence. Clips of earlier texts that the text no longer names
# are removed.
#
# TEXT: "#" comments; a line "voice<TAB>VOICE" naming the espeak-ng voice,
# then one line per clip, "<clip><TAB><words>". Every clip keeps
# espeak-ng's format (mono, 22,050 Hz), which the pause matches, so that the
# player keeps its device open between the clips of a message.
cmake_policy(VERSION 3.25)
file(STRINGS "${TEXT}" _lines ENCODING UTF-8)
file(MAKE_DIRECTORY "${OUT}")
set(_voice "")
set(_made "1sec.ogg")
foreach(_line IN LISTS _lines)
  if(_line MATCHES "^[ \t]*(#|$)")
    continue()
  endif()
  if(NOT _line MATCHES "^([^\t]+)\t+(.+)$")
    message(FATAL_ERROR "${TEXT}: not a clip line: ${_line}")
  endif()
  set(_name "${CMAKE_MATCH_1}")
  set(_words "${CMAKE_MATCH_2}")
  if(_name STREQUAL "voice")
    set(_voice "${_words}")
    continue()
  endif()
  if(_voice STREQUAL "")
    message(FATAL_ERROR "${TEXT}: the voice line must come before the clips")
  endif()
  execute_process(
    COMMAND "${ESPEAK}" -v "${_voice}" --stdout "${_words}"
    COMMAND "${OGGENC}" -Q - -o "${OUT}/${_name}.ogg"
    RESULTS_VARIABLE _results)
  foreach(_r IN LISTS _results)
    if(NOT _r EQUAL 0)
      message(FATAL_ERROR "${TEXT}: clip ${_name} failed (${_results})")
    endif()
  endforeach()
  list(APPEND _made "${_name}.ogg")
endforeach()

# 22,050 zero samples of 16 bits, mono.
execute_process(
  COMMAND head -c 44100 /dev/zero
  COMMAND "${OGGENC}" -Q -r -B 16 -C 1 -R 22050 - -o "${OUT}/1sec.ogg"
  RESULTS_VARIABLE _results)
foreach(_r IN LISTS _results)
  if(NOT _r EQUAL 0)
    message(FATAL_ERROR "1sec.ogg failed (${_results})")
  endif()
endforeach()

file(GLOB _present RELATIVE "${OUT}" "${OUT}/*.ogg")
foreach(_file IN LISTS _present)
  if(NOT _file IN_LIST _made)
    file(REMOVE "${OUT}/${_file}")
  endif()
endforeach()
