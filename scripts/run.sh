#!/usr/bin/env bash
# Installs what is missing, builds the program in Release and starts it.
# Extra arguments are passed to the program.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$root/build/release" -G Ninja -DCMAKE_BUILD_TYPE=Release -DNAV_BUILD_TESTS=OFF >/dev/null
cmake --build "$root/build/release" --target zozodi nav_demo_map
exec "$root/build/release/apps/zozodi" "$@"
