#!/usr/bin/env bash
# Builds the benchmarks in Release (build/bench) and runs them (all, or those
# whose name contains the first argument).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh"
build="$root/build/bench"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DNAV_BUILD_TESTS=OFF -DNAV_BUILD_BENCH=ON >/dev/null
cmake --build "$build" -j "$(nproc)"
for b in "$build"/bench/*_bench; do
  case "$(basename "$b")" in *"${1:-}"*) echo "== $(basename "$b")"; "$b" ;; esac
done
