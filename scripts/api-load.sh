#!/usr/bin/env bash
# Load test of the remote-control server: builds the program in Release,
# starts an instance of its own (a temporary program folder, not a program
# that is already running) with the server on loopback and runs wrk against
# zozodi.api.events.currentTimestamp with 32 connections (four times the
# server's request slots) that keep their connections ("Connection:
# keep-alive"; NAV_CONNECTION=close makes every request a connection of its
# own), then closes the program through the API. The last line sums up:
# requests per second and the 50th and 99th percentile latency.
# scripts/api-load-vs-nginx.sh runs the same load beside nginx.
#
#   scripts/api-load.sh [SECONDS] [PORT] [CONNECTIONS]   defaults: 10 s, port 5598, 32
#
# NAV_RELEASE_DIR names another Release build folder (default build/release);
# NAV_JOBS bounds the build's parallel jobs (default: all processors).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-10}"
port="${2:-5598}"
connections="${3:-32}"
build="${NAV_RELEASE_DIR:-$root/build/release}"
"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DNAV_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target zozodi ${NAV_JOBS:+-j "$NAV_JOBS"}
appdir="$(mktemp -d)"
trap 'kill "$pid" 2>/dev/null || true; rm -rf "$appdir"' EXIT
"$build/apps/zozodi" --appdir "$appdir" "{\"server\": \"127.0.0.1:$port\"}" >"$appdir/out.txt" 2>&1 &
pid=$!
url="http://127.0.0.1:$port/api/json/zozodi.api.events.currentTimestamp"
for _ in $(seq 100); do curl -sf "$url" >/dev/null && break; sleep 0.1; done
threads=2
[ "$connections" -lt "$threads" ] && threads="$connections"
wrk -t "$threads" -c "$connections" -d "${seconds}s" --latency -H "Connection: ${NAV_CONNECTION:-keep-alive}" "$url" |
  tee "$appdir/wrk.txt"
awk -v c="$connections" '
  $1 == "50%" { p50 = $2 } $1 == "99%" { p99 = $2 } $1 == "Requests/sec:" { rps = $2 }
  END { printf "api-load: %s connections: %s requests/s, latency p50 %s, p99 %s\n", c, rps, p50, p99 }' "$appdir/wrk.txt"
curl -sf -d '{}' "http://127.0.0.1:$port/api/json/zozodi.api.app.close" >/dev/null
status=0
wait "$pid" || status=$?
echo "api-load: the program exited with status $status"
