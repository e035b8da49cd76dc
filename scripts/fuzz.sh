#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (build/fuzz) and runs each for the
# given number of seconds (default 10; 0 only builds them).
#   scripts/fuzz.sh 600              every target for ten minutes
#   scripts/fuzz.sh 600 store_open   one target
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-10}"
only="${2:-}"
build="$root/build/fuzz"
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DNAV_SANITIZE=address,undefined -DNAV_BUILD_TESTS=OFF -DNAV_BUILD_FUZZ=ON >/dev/null
cmake --build "$build" -j "$(nproc)"
[ "$seconds" = 0 ] && exit 0
shopt -s nullglob
ran=0
for target in "$build"/fuzz/*_fuzz; do
  name="$(basename "$target" _fuzz)"
  if [ -n "$only" ] && [ "$name" != "$only" ]; then continue; fi
  corpus="$build/corpus/$name"
  mkdir -p "$corpus"
  seeds=()
  [ -d "$root/fuzz/seeds/$name" ] && seeds=("$root/fuzz/seeds/$name")
  echo "fuzz: $name for ${seconds}s"
  "$target" -max_total_time="$seconds" -print_final_stats=0 "$corpus" "${seeds[@]}" >"$build/$name.log" 2>&1 \
    || { tail -n 60 "$build/$name.log"; echo "fuzz: $name found a fault"; exit 1; }
  ran=$((ran + 1))
done
echo "fuzz: $ran targets ran clean"
