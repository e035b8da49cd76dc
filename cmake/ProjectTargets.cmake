# One library target per source folder. Sources are globbed, so adding a file
# to a folder needs no CMake change; a folder without sources yet becomes an
# INTERFACE target so that the dependency graph is complete from the start.
#
#   nav_library(<target> DIR <folder> [INCLUDES <dirs>...] [DEPS <targets>...])
function(nav_library name)
  cmake_parse_arguments(A "" "DIR" "INCLUDES;DEPS" ${ARGN})
  set(dir "${CMAKE_CURRENT_SOURCE_DIR}/${A_DIR}")
  set(srcs "")
  if(EXISTS "${dir}")
    file(GLOB_RECURSE srcs CONFIGURE_DEPENDS "${dir}/*.cpp" "${dir}/*.c")
  endif()
  if(srcs)
    add_library(${name} STATIC ${srcs})
    target_compile_options(${name} PRIVATE ${NAV_WARNINGS})
    target_include_directories(${name} PUBLIC ${A_INCLUDES})
    target_link_libraries(${name} PUBLIC ${A_DEPS})
    # Batched once the folder's CMakeLists has given files settings of their
    # own (LibraryBatches.cmake).
    cmake_language(EVAL CODE "cmake_language(DEFER CALL nav_batch_library [[${name}]])")
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${A_INCLUDES})
    target_link_libraries(${name} INTERFACE ${A_DEPS})
  endif()
  set_property(GLOBAL APPEND PROPERTY NAV_ALL_LIBS ${name})
endfunction()

# The OpenStreetMap extracts beside the checkout (a worktree sits one level
# deeper than the main checkout).
if(NOT NAV_OSM_DIR)
  set(NAV_OSM_DIR "${PROJECT_SOURCE_DIR}/../shared/data/osm")
  if(NOT EXISTS "${NAV_OSM_DIR}" AND EXISTS "${PROJECT_SOURCE_DIR}/../../shared/data/osm")
    set(NAV_OSM_DIR "${PROJECT_SOURCE_DIR}/../../shared/data/osm")
  endif()
endif()

# Common settings for executables (apps, tools, tests, benchmarks).
function(nav_executable_settings name)
  target_compile_options(${name} PRIVATE ${NAV_WARNINGS})
  target_compile_definitions(${name} PRIVATE
    NAV_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    NAV_BINARY_DIR="${PROJECT_BINARY_DIR}"
    NAV_OSM_DIR="${NAV_OSM_DIR}")
endfunction()

# Interface target linking every project library, for tests and benchmarks.
function(nav_make_all_target)
  get_property(libs GLOBAL PROPERTY NAV_ALL_LIBS)
  if(NOT TARGET nav_all)
    add_library(nav_all INTERFACE)
    target_link_libraries(nav_all INTERFACE ${libs})
  endif()
endfunction()

# Links static libraries whole into an executable. Registered classes of the
# application side register themselves from static objects in files that
# nothing else references; a plain static link drops such files, and their
# registrations with them, without a word.
function(nav_link_whole target)
  set(archives "")
  foreach(lib IN LISTS ARGN)
    get_target_property(type ${lib} TYPE)
    if(type STREQUAL "STATIC_LIBRARY")
      string(APPEND archives " $<TARGET_FILE:${lib}>")
    endif()
  endforeach()
  if(archives)
    # One SHELL: group per call: CMake would merge repeated --whole-archive
    # flags of separate calls and leave later archives outside the bracket.
    target_link_options(${target} PRIVATE "SHELL:-Wl,--whole-archive${archives} -Wl,--no-whole-archive")
    target_link_libraries(${target} PRIVATE ${ARGN})
  endif()
endfunction()

# Every library of the application side, whole: how the program and the
# tests link, so that every registered class is in the registry.
function(nav_link_application_whole target)
  get_property(libs GLOBAL PROPERTY NAV_ALL_LIBS)
  list(FILTER libs INCLUDE REGEX "^zozodi_")
  nav_link_whole(${target} ${libs})
endfunction()
