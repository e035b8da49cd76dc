# Compiler launcher, warnings and sanitizers shared by every target.
find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
  # Paths relative to the source tree, so that a fresh clone in another folder
  # (CI) hits the cache that earlier builds filled.
  set(_nav_ccache ${CMAKE_COMMAND} -E env CCACHE_BASEDIR=${CMAKE_SOURCE_DIR} CCACHE_NOHASHDIR=1 ${CCACHE_PROGRAM})
  set(CMAKE_C_COMPILER_LAUNCHER ${_nav_ccache})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${_nav_ccache})
endif()

if(NOT CMAKE_BUILD_TYPE AND NOT CMAKE_CONFIGURATION_TYPES)
  set(CMAKE_BUILD_TYPE Debug CACHE STRING "Build type" FORCE)
endif()

set(NAV_WARNINGS -Wall -Wextra -Wno-unused-parameter)

if(NAV_SANITIZE)
  string(REPLACE "," ";" _nav_san_list "${NAV_SANITIZE}")
  set(_nav_san_flags "-fsanitize=${NAV_SANITIZE}" -fno-omit-frame-pointer)
  if("undefined" IN_LIST _nav_san_list)
    list(APPEND _nav_san_flags -fno-sanitize-recover=undefined)
  endif()
  add_compile_options(${_nav_san_flags})
  add_link_options(${_nav_san_flags})
  add_compile_definitions(NAV_SANITIZED=1)
  if("thread" IN_LIST _nav_san_list)
    add_compile_definitions(NAV_TSAN=1)
  endif()
endif()

# Every test executable links the whole application. Compressed debug sections
# keep file and line in reports at a fraction of the size; in a sanitizer build,
# position-dependent executables also carry no dynamic relocations for the
# sanitizers' static data. A build tree then stays within a few gigabytes.
# Release builds keep position-independent executables.
include(CheckLinkerFlag)
# lld links the large programs (every test program holds the whole
# application) in less than half of GNU ld's processor time.
check_linker_flag(CXX "-fuse-ld=lld" NAV_LINK_LLD)
if(NAV_LINK_LLD)
  add_link_options(-fuse-ld=lld)
endif()
check_linker_flag(CXX "-Wl,--compress-debug-sections=zlib" NAV_LINK_COMPRESSED_DEBUG)
if(NAV_LINK_COMPRESSED_DEBUG)
  add_link_options(-Wl,--compress-debug-sections=zlib)
endif()
if(NAV_SANITIZE)
  check_linker_flag(CXX "-no-pie" NAV_LINK_NO_PIE)
  if(NAV_LINK_NO_PIE)
    add_link_options(-no-pie)
  endif()
endif()

if(NAV_BUILD_FUZZ)
  # Coverage instrumentation for every library the fuzz targets link. In a
  # tree that also builds the tests, only the counters libFuzzer needs to
  # see new paths: its comparison tracing would slow every test as well.
  if(NAV_BUILD_TESTS)
    add_compile_options(-fsanitize-coverage=inline-8bit-counters,pc-table)
  else()
    add_compile_options(-fsanitize=fuzzer-no-link)
  endif()
endif()
