# Compiles a library's C++ files in batches, several files to one translation
# unit (a unity build). A library file's own code is small next to the
# standard library's and the project's headers that every translation unit
# parses and instantiates again; batches of eight halve the libraries'
# compile time. The test programs batch their files the same way
# (tests/CMakeLists.txt).
#
# In a batch a file sees what the files before it declare, so the files of
# one library need file-local names of their own; a file that cannot have
# them stays a translation unit of its own and is named, with the reason, in
# cmake/compiled-alone.txt (path from the source root). So does, without a
# line there, a file with compile settings of its own (definitions, options,
# include folders), which a batch would not carry.
#
# The batch files include their members by relative paths (CMake's own unity
# files use absolute ones), so that a clone in another folder still hits the
# compiler cache.
#
#   nav_batch_library(<target>)   -- after the folder has set its sources'
#                                    properties (nav_library defers it so)

set(NAV_LIBRARY_BATCH_SIZE 8 CACHE STRING
  "Library .cpp files compiled per translation unit; 0 or 1 compiles each file alone")

# The absolute paths a compiled-alone list names (a path relative to `base`
# first on each line, the reason after it); a change of the list configures
# the build again.
#   nav_read_compiled_alone(<list file> <base folder> <out variable>)
function(nav_read_compiled_alone list base out)
  set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${list})
  file(STRINGS ${list} lines REGEX "^[^#]")
  set(paths "")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "[ \t].*$" "" file "${line}")
    if(NOT EXISTS ${base}/${file})
      message(FATAL_ERROR "${list}: no file ${file}")
    endif()
    list(APPEND paths ${base}/${file})
  endforeach()
  set(${out} ${paths} PARENT_SCOPE)
endfunction()

nav_read_compiled_alone(${PROJECT_SOURCE_DIR}/cmake/compiled-alone.txt ${PROJECT_SOURCE_DIR} NAV_LIBRARY_ALONE)

function(nav_batch_library target)
  if(NAV_LIBRARY_BATCH_SIZE LESS_EQUAL 1)
    return()
  endif()
  get_target_property(sources ${target} SOURCES)
  set(batch_dir ${CMAKE_CURRENT_BINARY_DIR}/batches)
  set(batch "")
  set(count 0)
  set(index 0)
  list(APPEND sources "")  # flushes the last batch
  foreach(src IN LISTS sources)
    if(src MATCHES "\\.cpp$" AND NOT src MATCHES "^\\$<")
      cmake_path(ABSOLUTE_PATH src BASE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} NORMALIZE OUTPUT_VARIABLE abs)
      set(own_settings "")
      foreach(property COMPILE_DEFINITIONS COMPILE_OPTIONS COMPILE_FLAGS INCLUDE_DIRECTORIES GENERATED)
        get_source_file_property(value ${abs} ${property})
        if(value)
          set(own_settings ON)
        endif()
      endforeach()
      if(NOT own_settings AND NOT abs IN_LIST NAV_LIBRARY_ALONE)
        cmake_path(RELATIVE_PATH abs BASE_DIRECTORY ${batch_dir} OUTPUT_VARIABLE rel)
        string(APPEND batch "#include \"${rel}\"\n")
        math(EXPR count "${count} + 1")
        set_source_files_properties(${abs} PROPERTIES HEADER_FILE_ONLY ON)
      endif()
    endif()
    if(count EQUAL NAV_LIBRARY_BATCH_SIZE OR (src STREQUAL "" AND count GREATER 0))
      set(file ${batch_dir}/${target}_${index}.cpp)
      file(CONFIGURE OUTPUT ${file} CONTENT "// Generated: one batch of ${target}'s files.\n${batch}")
      target_sources(${target} PRIVATE ${file})
      # GCC takes an included file for a header and warns when a class of
      # its declares a member of a file-local type; a batch's members are
      # source files, where that is how file-local types are used.
      set_source_files_properties(${file} PROPERTIES
        COMPILE_OPTIONS $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
      set(batch "")
      set(count 0)
      math(EXPR index "${index} + 1")
    endif()
  endforeach()
  # Batches left from a configuration with more of them would only mislead.
  file(GLOB old ${batch_dir}/${target}_*.cpp)
  foreach(file IN LISTS old)
    get_filename_component(name ${file} NAME)
    if(name MATCHES "^${target}_([0-9]+)\\.cpp$" AND CMAKE_MATCH_1 GREATER_EQUAL index)
      file(REMOVE ${file})
    endif()
  endforeach()
endfunction()
