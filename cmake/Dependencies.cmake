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
nav_pkg(icu_uc icu-uc)

# Header-only utf8-cpp and the plain C http-parser.
add_library(dep_utf8cpp INTERFACE)
target_include_directories(dep_utf8cpp SYSTEM INTERFACE /usr/include/utf8cpp)
add_library(dep::utf8cpp ALIAS dep_utf8cpp)

find_library(HTTP_PARSER_LIB http_parser REQUIRED)
add_library(dep_http_parser INTERFACE)
target_link_libraries(dep_http_parser INTERFACE ${HTTP_PARSER_LIB})
add_library(dep::http_parser ALIAS dep_http_parser)

if(NAV_BUILD_TESTS)
  find_package(GTest REQUIRED)
endif()
if(NAV_BUILD_BENCH)
  find_package(benchmark REQUIRED)
endif()
