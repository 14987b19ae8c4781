#!/usr/bin/env bash
# The microphone after a resume, as a user records: korvel itself on a private Xvfb and a private
# PulseAudio like the test services' (the default sink "rec" plays 440 Hz, the default source
# "mic" carries 1000 Hz), driven by its hotkeys: F9 (start), 4 s, F10 (pause), 3 s, F9 (resume),
# 4 s, F11 (stop), PALVO_BENCH_RUNS times (default 10), into FLV.
#
# Per run, each chosen tone is looked for in 0.1 s windows of the file's sound (ffmpeg: a narrow
# band-pass around the tone, its level per window); a window is without the tone when its level
# lies 12 dB or more under the run's median. The longest run of such windows is given up to the
# pause (the start) and from the pause on (the resume).
#
# Knobs (environment): PALVO_BENCH_SOUND=microphone (default) or both; PALVO_BENCH_KEEPERS=yes
# (default: permanent 10 ms listeners keep the sources awake, as the test services do) or no (the
# sources idle between listeners, as a real microphone does); PALVO_BENCH_RUNS; PALVO_BENCH_KEEP=1
# keeps the work folder (the last run's file and trace).
#
# Usage: bench/sound_after_resume.sh [build folder, default build/release]. Not part of CI.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$root/build/release}
# shellcheck source=bench/recorder_desktop.sh
source "$root/bench/recorder_desktop.sh"
korvel=$build/app/korvel
pinned=()
runs=${PALVO_BENCH_RUNS:-10}
sound=${PALVO_BENCH_SOUND:-microphone}
keepers=${PALVO_BENCH_KEEPERS:-yes}
[ -x "$korvel" ] || { echo "missing $korvel: build the Release build first" >&2; exit 2; }
case $sound in
  microphone) sound_index=1 tones="1000" ;;
  both) sound_index=2 tones="1000 440" ;;
  *) echo "PALVO_BENCH_SOUND is microphone or both" >&2; exit 2 ;;
esac
for tool in xdotool ffmpeg ffplay Xvfb pulseaudio pactl parec xdpyinfo; do
  command -v "$tool" >/dev/null || { echo "missing $tool (scripts/install-deps.sh)" >&2; exit 2; }
done

work=$(mktemp -d /tmp/sound-after-resume-XXXXXX)
pids=()
cleanup() {
  local i
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null || true; done
  for i in "${pids[@]}"; do wait "$i" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
[ -z "${PALVO_BENCH_KEEP:-}" ] || trap 'for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done; echo "kept $work"' EXIT

bench_start_screen

mkdir -m 700 -p "$work/pulse" "$work/pulse/runtime"
XDG_RUNTIME_DIR=$work/pulse/runtime HOME=$work/pulse \
  pulseaudio -n --daemonize=no --exit-idle-time=-1 --disallow-exit --use-pid-file=no --system=no \
  -L "module-native-protocol-unix socket=$work/pulse/native auth-anonymous=1" \
  -L "module-null-sink sink_name=rec rate=44100 format=s16le" \
  -L "module-sine sink=rec frequency=440" \
  -L "module-null-sink sink_name=micsink rate=44100 format=s16le" \
  -L "module-sine sink=micsink frequency=1000" \
  -L "module-remap-source master=micsink.monitor source_name=mic" >"$work/pulse.log" 2>&1 &
pids+=($!)
export PULSE_SERVER=unix:$work/pulse/native
for _ in $(seq 100); do pactl info >/dev/null 2>&1 && break; sleep 0.1; done
pactl set-default-sink rec
pactl set-default-source mic
if [ "$keepers" = yes ]; then
  for device in rec.monitor micsink.monitor; do
    parec -d "$device" --latency-msec=10 >/dev/null 2>&1 &
    pids+=($!)
  done
  sleep 2.5
fi

# The longest run of 0.1 s windows without a tone in [from, to) seconds of a file: "seconds".
longest_absence() {  # file tone from to
  local levels=$work/levels.txt median
  ffmpeg -v error -nostdin -i "$1" -vn -ac 1 -ar 44100 \
    -af "bandpass=f=$2:width_type=q:w=10,asetnsamples=n=4410:p=0,astats=metadata=1:reset=1,ametadata=print:key=lavfi.astats.Overall.RMS_level:file=/dev/stdout" \
    -f null - 2>&1 |
    awk '/pts_time:/ { sub(/.*pts_time:/, ""); t = $1 + 0 }
         /RMS_level=/ { sub(/.*RMS_level=/, ""); print t, ($1 == "-inf" ? -200 : $1 + 0) }' >"$levels"
  median=$(cut -d' ' -f2 "$levels" | sort -g | awk '{ v[NR] = $1 } END { print (NR ? v[int((NR + 1) / 2)] : 0) }')
  awk -v from="$3" -v to="$4" -v median="$median" '
    $1 >= from && $1 < to { run = $2 < median - 12 ? run + 1 : 0; if (run > longest) longest = run }
    END { printf "%.1f\n", longest / 10 }' "$levels"
}

results=$work/results.txt
: >"$results"
for run in $(seq 1 "$runs"); do
  home=$work/home
  korvel_launch "$home" 0 "$PULSE_SERVER" "$sound_index"
  pid=$korvel_pid
  korvel_record_whole_screen "$home"
  sleep 4
  xdotool key F10
  sleep 3
  xdotool key F9
  sleep 4
  korvel_stop "$home"
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  file=$(ls "$home"/out/*.flv 2>/dev/null | head -1 || true)
  line="run $run:"
  [ -z "$file" ] || line="$line file $(ffprobe -v error -show_entries format=duration -of csv=p=0 "$file" | cut -c1-5) s;"
  for tone in $tones; do
    if [ -z "$file" ]; then
      line="$line $tone Hz: no file;"
      continue
    fi
    start=$(longest_absence "$file" "$tone" 0 3.7)
    resume=$(longest_absence "$file" "$tone" 3.7 1e9)
    echo "$tone $start $resume" >>"$results"
    line="$line $tone Hz missing ${start} s at the start, ${resume} s from the pause on;"
  done
  echo "$line"
done

echo
echo "sound $sound, keepers $keepers, $runs runs: the longest absence of each tone (s)"
for tone in $tones; do
  start_worst=$(awk -v tone="$tone" '$1 == tone { print $2 }' "$results" | sort -g | tail -1)
  awk -v tone="$tone" '$1 == tone { print $3 }' "$results" | sort -g |
    awk -v tone="$tone" -v start="$start_worst" '{ r[NR] = $1; if ($1 > 0.1) over++ }
      END {
        if (!NR) exit
        printf "  %s Hz: at the start worst %.1f; from the pause on worst %.1f, median %.1f, runs over 0.1 s: %d of %d\n",
          tone, start, r[NR], r[int((NR + 1) / 2)], over, NR
      }'
done
