# The command-line tools run as their own processes; the demo town map is
# built with the program. The map pictures draw the style's point markers
# from the program folder.
add_dependencies(${NAV_TEST_TARGET} ndb-dump mapgen ndb-check nav_demo_map props-dump nmea-gen nav_demo_nmea render-map
  map-draw nav_style nav_fonts nav_poi_markers)
target_compile_definitions(${NAV_TEST_TARGET} PRIVATE NDB_DUMP_PATH="$<TARGET_FILE:ndb-dump>"
  MAPGEN_PATH="$<TARGET_FILE:mapgen>" NDB_CHECK_PATH="$<TARGET_FILE:ndb-check>"
  PROPS_DUMP_PATH="$<TARGET_FILE:props-dump>" RENDER_MAP_PATH="$<TARGET_FILE:render-map>"
  MAP_DRAW_PATH="$<TARGET_FILE:map-draw>"
  NMEA_GEN_PATH="$<TARGET_FILE:nmea-gen>" DEMO_NMEA_PATH="${PROJECT_BINARY_DIR}/apps/demo.nm")
target_link_libraries(${NAV_TEST_TARGET} PRIVATE nmeagen)
# The map pictures are compared with this folder's reference images.
target_sources(${NAV_TEST_TARGET} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/graphics/support/surface_image.cpp)
target_compile_definitions(${NAV_TEST_TARGET} PRIVATE NAV_REFERENCE_FOLDER="tools")
target_link_libraries(${NAV_TEST_TARGET} PRIVATE dep::png)

# guidance-replay drives a scene with the program folder's voice prompts.
add_dependencies(${NAV_TEST_TARGET} guidance-replay nav_voice_prompts)
target_compile_definitions(${NAV_TEST_TARGET} PRIVATE GUIDANCE_REPLAY_PATH="$<TARGET_FILE:guidance-replay>"
  NAV_PROGRAM_DIR="${PROJECT_BINARY_DIR}/apps" NAV_TOOLS_DATA="${CMAKE_CURRENT_SOURCE_DIR}/tools/data")

# trk-tool records the demo drive and reads track files back.
add_dependencies(${NAV_TEST_TARGET} trk-tool nav_demo_nmea)
target_compile_definitions(${NAV_TEST_TARGET} PRIVATE TRK_TOOL_PATH="$<TARGET_FILE:trk-tool>")

# Every target that fills the build's program folder, the demo folder: the
# README's first command (scripts/run.sh) must build each.
get_property(_nav_program_folder_targets DIRECTORY ${PROJECT_SOURCE_DIR}/resources PROPERTY BUILDSYSTEM_TARGETS)
list(JOIN _nav_program_folder_targets " " _nav_program_folder_targets)
target_compile_definitions(${NAV_TEST_TARGET} PRIVATE NAV_PROGRAM_FOLDER_TARGETS="${_nav_program_folder_targets}")
