#!/usr/bin/env bash
# Installs what is missing, builds the program, the demo map and the map
# tools in Release and starts the program.
# Extra arguments are passed to the program.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$root/build/release" -G Ninja -DCMAKE_BUILD_TYPE=Release -DNAV_BUILD_TESTS=OFF >/dev/null
# The program, the demo map and replay and the map tools the README names.
cmake --build "$root/build/release" --target zozodi nav_demo_map nav_demo_nmea mapgen ndb-dump ndb-check
exec "$root/build/release/apps/zozodi" "$@"
