#!/usr/bin/env bash
# Installs what is missing, builds the test build (clang, AddressSanitizer
# and UndefinedBehaviorSanitizer, the fuzz targets in the same tree) and runs
# the whole suite, then gives every fuzz target a short run.
#
#   scripts/test.sh            everything
#   TSAN=1 scripts/test.sh     the suite under ThreadSanitizer instead (build/tsan)
#   FUZZ_SECONDS=600 scripts/test.sh   longer fuzz runs (0 skips them)
#   PLAIN=1 scripts/test.sh    also the suite as the program is built (build/plain)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh"
jobs="$(nproc)"

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0:strict_string_checks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
export TSAN_OPTIONS="${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1:suppressions=$root/tests/tsan.supp}"

if [ "${TSAN:-0}" = 1 ]; then
  build="$root/build/tsan"
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DNAV_SANITIZE=thread >/dev/null
  cmake --build "$build" -j "$jobs"
  ctest --test-dir "$build" -j "$jobs" --output-on-failure
  exit 0
fi

# clang compiles this build in about half of gcc's time with the same
# sanitizers, and the fuzz targets link the suite's own objects instead of
# a second build of everything.
build="$root/build/test"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DNAV_SANITIZE=address,undefined -DNAV_BUILD_BENCH=ON -DNAV_BUILD_FUZZ=ON >/dev/null
cmake --build "$build" -j "$jobs"
ctest --test-dir "$build" -j "$jobs" --output-on-failure

# PLAIN=1: once more as the program runs, without sanitizers and with the
# engine heap (and its pool, which sanitizer builds bypass) as the global
# operator new. Run it after changing the heap or anything that allocates
# in unusual ways.
if [ "${PLAIN:-0}" = 1 ]; then
  plain="$root/build/plain"
  cmake -S "$root" -B "$plain" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DNAV_ENGINE_HEAP_OPERATOR_NEW=ON >/dev/null
  cmake --build "$plain" -j "$jobs"
  ctest --test-dir "$plain" -j "$jobs" --output-on-failure
fi

FUZZ_BUILD="$build" "$root/scripts/fuzz.sh" "${FUZZ_SECONDS:-10}"
