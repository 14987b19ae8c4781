#!/usr/bin/env bash
# Installs what is missing, builds the Release build (assertions on) and the sanitizer build
# (AddressSanitizer + UndefinedBehaviorSanitizer, no GUI), starts the test services, runs every
# test, runs the fuzz targets for a short time, and stops the services. Exits non-zero on any failure.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

scripts/install-deps.sh

jobs=$(nproc)
fuzz_seconds=${PALVO_FUZZ_SECONDS:-20}

echo "== build: release"
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/release -j "$jobs"

echo "== build: sanitizers"
cmake -S . -B build/sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
  -DPALVO_SANITIZE=ON -DPALVO_GUI=OFF -DPALVO_BENCH=OFF -DPALVO_FUZZ=ON >/dev/null
cmake --build build/sanitize -j "$jobs"

echo "== build: thread sanitizer (engine tests only)"
cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
  -DPALVO_TSAN=ON -DPALVO_GUI=OFF -DPALVO_BENCH=OFF >/dev/null
cmake --build build/tsan -j "$jobs" --target engine_tests engine_recording_tests

source scripts/test-services.sh
trap services_stop EXIT
services_start

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

status=0
echo "== tests: release"
ctest --test-dir build/release --output-on-failure -j "$jobs" || status=1
echo "== tests: sanitizers"
ctest --test-dir build/sanitize --output-on-failure -j "$jobs" || status=1
echo "== tests: thread sanitizer (engine)"
TSAN_OPTIONS="halt_on_error=1:suppressions=$root/scripts/tsan-suppressions.txt" ctest --test-dir build/tsan -L engine --output-on-failure -j "$jobs" || status=1

echo "== fuzz targets (${fuzz_seconds}s each)"
for target in build/sanitize/fuzz/*_fuzz; do
  [ -x "$target" ] || continue
  name=$(basename "$target")
  corpus="fuzz/corpus/${name%_fuzz}"
  work=$(mktemp -d)
  [ -d "$corpus" ] && cp -r "$corpus/." "$work/"
  if "$target" -max_total_time="$fuzz_seconds" -print_final_stats=0 "$work" >"$work.log" 2>&1; then
    echo "fuzz $name: ok"
  else
    echo "fuzz $name: FAILED"; tail -n 40 "$work.log"; status=1
  fi
  rm -rf "$work" "$work.log"
done

services_stop
trap - EXIT
if [ "$status" -eq 0 ]; then echo "all tests passed"; else echo "some tests failed"; fi
exit "$status"
