#!/usr/bin/env bash
# What korvel keeps after its recordings: one korvel process makes five whole-screen MP4
# recordings of 8 s each (PALVO_BENCH_RECORDINGS, PALVO_BENCH_SECONDS) with the computer's sound
# on a private X screen of PALVO_BENCH_SCREEN (default 1920x1080) showing a moving pattern
# (PALVO_BENCH_PICTURE), driven as in recorder_vs_peers.sh (bench/recorder_desktop.sh). Its
# resident memory (VmRSS) is read before the first recording and 4 s (PALVO_BENCH_SETTLE) after
# each stop; the last line gives how far the idle memory rose after the first recording, and the
# peak (VmHWM).
#
# Usage: bench/recorder_memory.sh [build folder, default build/release]. Not part of CI; pin it
# away from other work (PALVO_BENCH_CORES, as in bench/recorder_desktop.sh) for steady figures.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$root/build/release}
# shellcheck source=bench/recorder_desktop.sh
source "$root/bench/recorder_desktop.sh"
korvel=$build/app/korvel
seconds=${PALVO_BENCH_SECONDS:-8}
recordings=${PALVO_BENCH_RECORDINGS:-5}
settle=${PALVO_BENCH_SETTLE:-4}
[ -x "$korvel" ] || { echo "missing $korvel: build the Release build first" >&2; exit 2; }
for tool in xdotool ffplay Xvfb pulseaudio pactl parec xdpyinfo; do
  command -v "$tool" >/dev/null || { echo "missing $tool (scripts/install-deps.sh)" >&2; exit 2; }
done

work=$(mktemp -d /tmp/recorder-memory-XXXXXX)
pids=()
pinned=()
bench_pin_cores
cleanup() {
  local pid i
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

bench_start_screen
bench_start_sound_server
sleep 2

home=$work/korvel-home
korvel_launch "$home" 1 "$sound_server"
sleep "$settle"
readings=("$(rss_mib "$korvel_pid")")
echo "screen $bench_screen, pattern $bench_picture, $recordings recordings of $seconds s (MP4 with sound)"
echo "idle before the first recording: ${readings[0]} MiB"
for i in $(seq "$recordings"); do
  korvel_record_whole_screen "$home"
  sleep "$seconds"
  during=$(rss_mib "$korvel_pid")
  korvel_stop "$home"
  sleep "$settle"
  readings+=("$(rss_mib "$korvel_pid")")
  files=$(find "$home/out" -name '*.mp4' | wc -l)
  echo "recording $i: $during MiB while recording, stop $stop_ms ms, idle ${readings[i]} MiB $settle s after it ($files files)"
done
peak=$(peak_rss_mib "$korvel_pid")
line=$(printf '%s, ' "${readings[@]:1}")
echo "idle MiB after each: ${line%, }; after the last minus after the first: $((readings[recordings] - readings[1])) MiB; peak $peak MiB"
