#!/usr/bin/env bash
# Load test of the remote-control server: builds the program in Release,
# starts an instance of its own (a temporary program folder, not a program
# that is already running) with the server on loopback and runs wrk against
# zozodi.api.events.currentTimestamp (as many connections as the server has
# request slots), then closes the program through the API.
#
#   scripts/api-load.sh [SECONDS] [PORT]      defaults: 10 s, port 5598
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-10}"
port="${2:-5598}"
"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$root/build/release" -G Ninja -DCMAKE_BUILD_TYPE=Release -DNAV_BUILD_TESTS=OFF >/dev/null
cmake --build "$root/build/release" --target zozodi
appdir="$(mktemp -d)"
trap 'kill "$pid" 2>/dev/null || true; rm -rf "$appdir"' EXIT
"$root/build/release/apps/zozodi" --appdir "$appdir" "{\"server\": \"127.0.0.1:$port\"}" >"$appdir/out.txt" 2>&1 &
pid=$!
url="http://127.0.0.1:$port/api/json/zozodi.api.events.currentTimestamp"
for _ in $(seq 100); do curl -sf "$url" >/dev/null && break; sleep 0.1; done
wrk -t 2 -c 8 -d "${seconds}s" --latency "$url"
curl -sf -d '{}' "http://127.0.0.1:$port/api/json/zozodi.api.app.close" >/dev/null
wait "$pid"
echo "api-load: the program exited with status $?"
