#!/usr/bin/env bash
# Installs what is missing, builds the program, its demo folder (the
# program's own folder build/release/apps: the demo town in "maps", the
# replayed drive with its device file, settings.db remembering the town,
# texts, images, fonts, the map style, the point markers, the voice prompts
# and the routing strategies) and the map tools in Release, and starts the
# program on it: in an SDL2 window when there is a display, headless
# otherwise. Extra arguments are passed to the program. Every target of
# resources/CMakeLists.txt fills the demo folder and is built here (a test
# of the tools label holds this list to them).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$root/build/release" -G Ninja -DCMAKE_BUILD_TYPE=Release -DNAV_BUILD_TESTS=OFF >/dev/null
# The program, the demo folder and the map tools the README names.
cmake --build "$root/build/release" --target zozodi nav_resources nav_routes nav_images nav_strres nav_style nav_fonts \
  nav_poi_markers nav_voice_prompts nav_demo_map nav_demo_nmea nav_demo_device nav_demo_settings \
  mapgen ndb-dump ndb-check trk-tool
exec "$root/build/release/apps/zozodi" "$@"
