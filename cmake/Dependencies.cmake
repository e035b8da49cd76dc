# Third-party libraries, all from Debian packages (scripts/install-deps.sh).
# Every one becomes an imported target whose headers are SYSTEM headers, so
# that warnings stay ours.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)

function(nav_pkg target module)
  if(NOT TARGET ${target})
    pkg_check_modules(${target} REQUIRED IMPORTED_TARGET GLOBAL ${module})
    add_library(dep::${target} ALIAS PkgConfig::${target})
    get_target_property(_inc PkgConfig::${target} INTERFACE_INCLUDE_DIRECTORIES)
    if(_inc)
      set_target_properties(PkgConfig::${target} PROPERTIES INTERFACE_SYSTEM_INCLUDE_DIRECTORIES "${_inc}")
    endif()
  endif()
endfunction()

nav_pkg(jsoncpp jsoncpp)
nav_pkg(sqlite3 sqlite3)
nav_pkg(freetype freetype2)
nav_pkg(png libpng16)
nav_pkg(zlib zlib)
nav_pkg(agg libagg)
nav_pkg(sdl2 sdl2)
nav_pkg(x11 x11)
nav_pkg(curl libcurl)
nav_pkg(vorbisidec vorbisidec)
nav_pkg(tinyxml tinyxml)
nav_pkg(lzma liblzma)
nav_pkg(sodium libsodium)
nav_pkg(icu_uc icu-uc)
nav_pkg(gps libgps)

# Header-only utf8-cpp and the plain C http-parser.
add_library(dep_utf8cpp INTERFACE)
target_include_directories(dep_utf8cpp SYSTEM INTERFACE /usr/include/utf8cpp)
add_library(dep::utf8cpp ALIAS dep_utf8cpp)

find_library(HTTP_PARSER_LIB http_parser REQUIRED)
add_library(dep_http_parser INTERFACE)
target_link_libraries(dep_http_parser INTERFACE ${HTTP_PARSER_LIB})
add_library(dep::http_parser ALIAS dep_http_parser)

# ECL, the Lisp run time, from ecl-config. Its compile flags name /usr/include,
# which must not become a system include folder of its own (the C++ library's
# #include_next would break), and define `linux`, which would turn
# <linux/serial.h> into <1/serial.h>; ECL's headers test __linux__ only, so
# only other folders and definitions are kept.
# The `ecl` program compiles the Lisp modules of lisp/ at build time.
find_program(NAV_ECL ecl REQUIRED)
find_program(NAV_ECL_CONFIG ecl-config REQUIRED)
execute_process(COMMAND ${NAV_ECL_CONFIG} --cflags OUTPUT_VARIABLE _ecl_cflags OUTPUT_STRIP_TRAILING_WHITESPACE)
execute_process(COMMAND ${NAV_ECL_CONFIG} --libs OUTPUT_VARIABLE _ecl_libs OUTPUT_STRIP_TRAILING_WHITESPACE)
separate_arguments(_ecl_cflags UNIX_COMMAND "${_ecl_cflags}")
separate_arguments(_ecl_libs UNIX_COMMAND "${_ecl_libs}")
add_library(dep_ecl INTERFACE)
foreach(flag IN LISTS _ecl_cflags)
  if(flag MATCHES "^-I(.+)$")
    if(NOT CMAKE_MATCH_1 STREQUAL "/usr/include")
      target_include_directories(dep_ecl SYSTEM INTERFACE ${CMAKE_MATCH_1})
    endif()
  elseif(flag MATCHES "^-D(.+)$" AND NOT CMAKE_MATCH_1 STREQUAL "linux")
    target_compile_definitions(dep_ecl INTERFACE ${CMAKE_MATCH_1})
  endif()
endforeach()
list(REMOVE_DUPLICATES _ecl_libs)
target_link_libraries(dep_ecl INTERFACE ${_ecl_libs})
add_library(dep::ecl ALIAS dep_ecl)

# The benchmarks share a few helpers with the tests that report through
# GoogleTest, so a benchmark-only tree needs it too.
if(NAV_BUILD_TESTS OR NAV_BUILD_BENCH)
  find_package(GTest REQUIRED)
endif()
if(NAV_BUILD_BENCH)
  find_package(benchmark REQUIRED)
endif()
