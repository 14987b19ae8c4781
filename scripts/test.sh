#!/usr/bin/env bash
# Installs what is missing, builds the Release build (assertions on) and the sanitizer build
# (AddressSanitizer + UndefinedBehaviorSanitizer, no GUI), starts the test services, runs every
# test, runs the fuzz targets for a short time, and stops the services. Exits non-zero on any failure.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

# Each stage's minutes, printed at the end: what CI time goes to.
stage_names=()
stage_seconds=()
stage_started=$SECONDS
stage_name="install"
stage() {
  stage_names+=("$stage_name")
  stage_seconds+=($((SECONDS - stage_started)))
  stage_name=$1
  stage_started=$SECONDS
  [ -z "$1" ] || echo "== $1"
}
stage_times() {
  stage ""
  local i
  for i in "${!stage_names[@]}"; do
    printf 'time %-32s %3d:%02d\n' "${stage_names[$i]}" $((stage_seconds[i] / 60)) $((stage_seconds[i] % 60))
  done
}

scripts/install-deps.sh

jobs=$(nproc)
fuzz_seconds=${PALVO_FUZZ_SECONDS:-20}

# Every build uses clang: it compiles this code in two thirds of GCC's time and makes good use of
# the tests' precompiled headers.
compilers=(-DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14)

stage "build: release"
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release "${compilers[@]}" >/dev/null
cmake --build build/release -j "$jobs"

stage "build: sanitizers"
cmake -S . -B build/sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug "${compilers[@]}" \
  -DPALVO_SANITIZE=ON -DPALVO_GUI=OFF -DPALVO_BENCH=OFF -DPALVO_FUZZ=ON >/dev/null
cmake --build build/sanitize -j "$jobs"

stage "build: thread sanitizer (engine tests only)"
cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug "${compilers[@]}" \
  -DPALVO_TSAN=ON -DPALVO_GUI=OFF -DPALVO_BENCH=OFF >/dev/null
cmake --build build/tsan -j "$jobs" --target engine_tests engine_recording_tests

source scripts/test-services.sh
trap services_stop EXIT
services_start

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

status=0
stage "tests: release"
ctest --test-dir build/release --output-on-failure -j "$jobs" || status=1
stage "tests: sanitizers"
ctest --test-dir build/sanitize --output-on-failure -j "$jobs" || status=1
stage "tests: thread sanitizer (engine)"
TSAN_OPTIONS="halt_on_error=1:suppressions=$root/scripts/tsan-suppressions.txt" ctest --test-dir build/tsan -L engine --output-on-failure -j "$jobs" || status=1

stage "fuzz targets (${fuzz_seconds}s each, $jobs at a time)"
# libFuzzer runs on one thread, so the targets run side by side, one per core. Each writes its
# verdict to a file of its own; the verdicts are read in target order once all have ended.
fuzz_work=$(mktemp -d)
fuzz_one() {
  local target=$1 name corpus work
  name=$(basename "$target")
  corpus="fuzz/corpus/${name%_fuzz}"
  work="$fuzz_work/$name"
  mkdir -p "$work/corpus"
  [ -d "$corpus" ] && cp -r "$corpus/." "$work/corpus/"
  if "$target" -max_total_time="$fuzz_seconds" -print_final_stats=0 "$work/corpus" >"$work/log" 2>&1; then
    echo ok >"$work/verdict"
  else
    echo FAILED >"$work/verdict"
  fi
}
fuzz_targets=()
for target in build/sanitize/fuzz/*_fuzz; do
  [ -x "$target" ] && fuzz_targets+=("$target")
done
# The test services run as jobs of this shell too: only the fuzzers' own processes are counted.
fuzzing=()
for target in "${fuzz_targets[@]}"; do
  while [ "${#fuzzing[@]}" -ge "$jobs" ]; do
    wait -n "${fuzzing[@]}" || true
    running=()
    for pid in "${fuzzing[@]}"; do kill -0 "$pid" 2>/dev/null && running+=("$pid"); done
    fuzzing=("${running[@]}")
  done
  fuzz_one "$target" &
  fuzzing+=($!)
done
[ "${#fuzzing[@]}" -eq 0 ] || wait "${fuzzing[@]}" || true
for target in "${fuzz_targets[@]}"; do
  name=$(basename "$target")
  if [ "$(cat "$fuzz_work/$name/verdict" 2>/dev/null)" = ok ]; then
    echo "fuzz $name: ok"
  else
    echo "fuzz $name: FAILED"; tail -n 40 "$fuzz_work/$name/log"; status=1
  fi
done
rm -rf "$fuzz_work"

services_stop
trap - EXIT
stage_times
if [ "$status" -eq 0 ]; then echo "all tests passed"; else echo "some tests failed"; fi
exit "$status"
