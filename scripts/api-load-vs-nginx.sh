#!/usr/bin/env bash
# The remote-control server beside nginx under the same load: builds the
# program in Release, starts an instance of its own (a temporary program
# folder, the server on loopback) and an nginx with one worker serving a
# 32-byte file, and runs the same wrk command against each, in turns, so
# that a machine loaded by other work weighs on both alike. Two client
# kinds: clients that keep their connections ("Connection: keep-alive") and
# clients that close after every answer ("Connection: close"). Prints every
# run, then per kind the median requests per second and 99th percentile
# latency of each server and the program's share of nginx's requests.
#
#   scripts/api-load-vs-nginx.sh [ROUNDS] [SECONDS] [CONNECTIONS]   defaults: 3 rounds, 10 s, 32
#
# NAV_RELEASE_DIR names another Release build folder (default build/release);
# NAV_JOBS bounds the build's parallel jobs. Ports 5598 and 5599.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
rounds="${1:-3}"
seconds="${2:-10}"
connections="${3:-32}"
build="${NAV_RELEASE_DIR:-$root/build/release}"
port=5598
nginx_port=5599
"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DNAV_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target zozodi ${NAV_JOBS:+-j "$NAV_JOBS"}
work="$(mktemp -d)"
pid=""
nginx_pid=""
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
  [ -n "$nginx_pid" ] && kill "$nginx_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$work/app" "$work/nginx/www"
"$build/apps/zozodi" --appdir "$work/app" "{\"server\": \"127.0.0.1:$port\"}" >"$work/app.txt" 2>&1 &
pid=$!
# nginx's workers may run as another user: its folder must be readable.
chmod 755 "$work" "$work/nginx" "$work/nginx/www"
printf '%031d\n' 0 >"$work/nginx/www/ts.json"
cat >"$work/nginx/nginx.conf" <<CONF
worker_processes 1;
daemon off;
pid $work/nginx/nginx.pid;
error_log $work/nginx/error.log;
events { worker_connections 1024; }
http {
  access_log off;
  server {
    listen 127.0.0.1:$nginx_port;
    root $work/nginx/www;
  }
}
CONF
nginx -p "$work/nginx" -c "$work/nginx/nginx.conf" &
nginx_pid=$!
url="http://127.0.0.1:$port/api/json/zozodi.api.events.currentTimestamp"
nginx_url="http://127.0.0.1:$nginx_port/ts.json"
for _ in $(seq 100); do curl -sf "$url" >/dev/null && curl -sf "$nginx_url" >/dev/null && break; sleep 0.1; done
threads=2
[ "$connections" -lt "$threads" ] && threads="$connections"
# Requests per second and p99 in ms of one wrk run.
measure() {
  wrk -t "$threads" -c "$connections" -d "${seconds}s" --latency -H "Connection: $1" "$2" >"$work/wrk.txt" 2>&1 || true
  awk '
    function ms(v) { if (v ~ /us$/) return v / 1000; if (v ~ /ms$/) return v + 0; if (v ~ /s$/) return v * 1000; return v }
    $1 == "99%" { p99 = ms($2) } $1 == "Requests/sec:" { rps = $2 }
    END { printf "%s %.3f\n", rps, p99 }' "$work/wrk.txt"
}
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
for kind in keep-alive close; do
  : >"$work/$kind.zozodi"
  : >"$work/$kind.nginx"
done
for round in $(seq "$rounds"); do
  for kind in keep-alive close; do
    z="$(measure "$kind" "$url")"
    n="$(measure "$kind" "$nginx_url")"
    echo "$z" >>"$work/$kind.zozodi"
    echo "$n" >>"$work/$kind.nginx"
    echo "round $round, Connection: $kind: zozodi ${z% *} requests/s, p99 ${z#* } ms; nginx ${n% *} requests/s, p99 ${n#* } ms"
  done
done
for kind in keep-alive close; do
  zr="$(cut -d' ' -f1 "$work/$kind.zozodi" | median)"
  zp="$(cut -d' ' -f2 "$work/$kind.zozodi" | median)"
  nr="$(cut -d' ' -f1 "$work/$kind.nginx" | median)"
  np="$(cut -d' ' -f2 "$work/$kind.nginx" | median)"
  awk -v k="$kind" -v c="$connections" -v zr="$zr" -v zp="$zp" -v nr="$nr" -v np="$np" 'BEGIN {
    printf "api-load-vs-nginx: Connection: %s, %s connections: zozodi %.0f requests/s (p99 %.2f ms), nginx %.0f requests/s (p99 %.2f ms): %.2fx nginx\n", k, c, zr, zp, nr, np, (nr > 0 ? zr / nr : 0) }'
done
curl -sf -d '{}' "http://127.0.0.1:$port/api/json/zozodi.api.app.close" >/dev/null || true
status=0
wait "$pid" || status=$?
pid=""
echo "api-load-vs-nginx: the program exited with status $status"
