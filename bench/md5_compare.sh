#!/usr/bin/env bash
# Hashes the same 10 MiB file with md5sum and with our MD5 (md5_bench) and compares the digests
# and the throughput. Fails when the digests differ or ours is more than 1.5 times slower.
# Usage: bench/md5_compare.sh [build folder, default build/release]
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$root/build/release}
bench="$build/bench/md5_bench"
[ -x "$bench" ] || { echo "missing $bench: build the md5_bench target first" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
file="$work/input.bin"
head -c $((10 * 1024 * 1024)) /dev/urandom >"$file"
bytes=$(stat -c %s "$file")

# md5sum: the best of 7 runs, less the best run on an empty file (the process start, which is
# slow on a loaded machine and says nothing about hashing).
: >"$work/empty"
best_run_ns() {
  local best= start ns
  for _ in 1 2 3 4 5 6 7; do
    start=$(date +%s%N)
    md5sum "$1" >"$work/md5sum.out"
    ns=$(( $(date +%s%N) - start ))
    if [ -z "$best" ] || [ "$ns" -lt "$best" ]; then best=$ns; fi
  done
  echo "$best"
}
start_ns=$(best_run_ns "$work/empty")
best_ns=$(( $(best_run_ns "$file") - start_ns ))
[ "$best_ns" -gt 0 ] || best_ns=1
their_digest=$(cut -d' ' -f1 "$work/md5sum.out")

PALVO_BENCH_MD5_FILE="$file" "$bench" --benchmark_filter='^BM_Md5$' --benchmark_format=json --benchmark_repetitions=3 \
  --benchmark_report_aggregates_only=false >"$work/ours.json"

python3 - "$work/ours.json" "$their_digest" "$bytes" "$best_ns" <<'PY'
import json, sys
report, their_digest, size, their_ns = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
runs = [b for b in json.load(open(report))["benchmarks"] if b.get("run_type") == "iteration"]
ours = max(b["bytes_per_second"] for b in runs)
digest = runs[0]["label"].lower()
theirs = size / (their_ns / 1e9)
mib = 1024 * 1024
print(f"md5sum: {theirs / mib:8.1f} MiB/s  {their_digest}")
print(f"ours:   {ours / mib:8.1f} MiB/s  {digest}")
ok = True
if digest != their_digest:
    print("digests differ"); ok = False
if ours * 1.5 < theirs:
    print(f"ours is {theirs / ours:.2f} times slower (limit 1.5)"); ok = False
print("within limits" if ok else "FAILED")
sys.exit(0 if ok else 1)
PY
