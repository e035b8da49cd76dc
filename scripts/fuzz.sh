#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (build/fuzz) and runs each for the
# given number of seconds (default 10; 0 only builds them), as many at a
# time as there are cores: each target is one process on one core.
#   scripts/fuzz.sh 600              every target for ten minutes
#   scripts/fuzz.sh 600 store_open   one target
#   FUZZ_BUILD=build/test scripts/fuzz.sh 10
#                                    the targets of a tree configured already
#                                    (the test build), built and run there
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-10}"
only="${2:-}"
# What the runs leave (logs, corpora, crash files) goes to OUT: build/fuzz
# itself, or the fuzz folder of the FUZZ_BUILD tree beside its targets.
if [ -n "${FUZZ_BUILD:-}" ]; then
  build="$(cd "$FUZZ_BUILD" && pwd)"
  out="$build/fuzz"
else
  build="$root/build/fuzz"
  out="$build"
  CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DNAV_SANITIZE=address,undefined -DNAV_BUILD_TESTS=OFF -DNAV_BUILD_FUZZ=ON >/dev/null
fi
# Only the fuzz targets and what they link: the program, the tools and the
# program folder's resources are built and tested by the test build.
cmake --build "$build" -j "$(nproc)" --target nav_fuzz_targets
[ "$seconds" = 0 ] && exit 0
shopt -s nullglob

# One target: its output in OUT/NAME.log, its corpus grown in
# OUT/corpus/NAME, its crash files in OUT, and OUT/NAME.fault when it finds
# a fault (the log's end is shown once all have run).
run_one() {
  local target="$1" name corpus
  name="$(basename "$target" _fuzz)"
  corpus="$out/corpus/$name"
  mkdir -p "$corpus"
  local seeds=()
  [ -d "$root/fuzz/seeds/$name" ] && seeds=("$root/fuzz/seeds/$name")
  echo "fuzz: $name for ${seconds}s"
  "$target" -max_total_time="$seconds" -print_final_stats=0 -artifact_prefix="$out/" \
    "$corpus" "${seeds[@]}" >"$out/$name.log" 2>&1 || touch "$out/$name.fault"
}

slots="$(nproc)"
ran=0
rm -f "$out"/*.fault
for target in "$build"/fuzz/*_fuzz; do
  name="$(basename "$target" _fuzz)"
  if [ -n "$only" ] && [ "$name" != "$only" ]; then continue; fi
  while [ "$(jobs -rp | wc -l)" -ge "$slots" ]; do wait -n || true; done
  run_one "$target" &
  ran=$((ran + 1))
done
wait
faults=("$out"/*.fault)
for fault in "${faults[@]}"; do
  name="$(basename "$fault" .fault)"
  tail -n 60 "$out/$name.log"
  echo "fuzz: $name found a fault"
done
if [ ${#faults[@]} -gt 0 ]; then
  echo "fuzz: ${#faults[@]} of $ran targets found a fault"
  exit 1
fi
echo "fuzz: $ran targets ran clean"
