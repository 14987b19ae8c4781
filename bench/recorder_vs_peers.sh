#!/usr/bin/env bash
# korvel beside two Linux screen recorders on the same moving screen: `ffmpeg -f x11grab` and
# SimpleScreenRecorder (installed from Debian when missing).
#
# Set-up: a private Xvfb (1920x1080 unless PALVO_BENCH_SCREEN says otherwise) whose whole screen
# shows moving content (ffplay playing FFmpeg's testsrc2 pattern full screen, PALVO_BENCH_PICTURE
# its size; bench/recorder_desktop.sh), a private PulseAudio whose default sink plays a 440 Hz
# tone (the recorders take its monitor), three rounds with the recorders interleaved, each
# recording 20 s (PALVO_BENCH_SECONDS) at 25 frames a second with libx264 veryfast CRF 22 into
# FLV, first the picture alone, then with the computer's sound as AAC.
#
# How each is driven:
#  - korvel: the real program, as a user drives it: its record button, a click on the screen
#    (the whole screen), the begin hotkey F9 and, 20 s after its first frame, the end hotkey F11
#    (xdotool). Settings: normal quality (CRF 22), FLV, computer sound; without sound the
#    recording runs with no sound server (korvel has no sound-off choice: its track is then
#    silence, still AAC-encoded). Its service addresses point at a closed local port.
#  - ffmpeg: `-f x11grab -framerate 25` of the whole screen (with `-f pulse` of the monitor),
#    `-c:v libx264 -pix_fmt yuv420p -preset veryfast -crf 22` (left to itself it would encode the
#    screen's pixels as 4:4:4), AAC at korvel's rate, `-t` 20 s.
#  - SimpleScreenRecorder: its settings file (whole screen, 25 fps, H.264 CRF 22 veryfast, FLV,
#    AAC from the monitor) and its stdin commands record-start / record-save, --start-hidden.
#
# Measured per run: CPU seconds of the recorder's process from the start of the recording until
# its file is finished, its peak resident memory (VmHWM), video frames in the file against the
# frames its span holds, gaps between frames over 60 ms, audio minus video duration; for korvel
# also the stop-to-finished-file time and the frame clock's grab timing (grabs late by more than
# 20 ms, the worst lateness). The x264 options of each file (its SEI) are compared, threads aside.
#
# Knobs (environment): PALVO_BENCH_SECONDS and PALVO_BENCH_ROUNDS as above; PALVO_BENCH_SCREEN
# (e.g. 3840x2160) and PALVO_BENCH_PICTURE (e.g. 3200x1800) the screen and its pattern; PALVO_BENCH_RECORDERS
# (default "korvel ffmpeg ssr") and PALVO_BENCH_SOUND (default "no yes") choose the runs;
# PALVO_BENCH_CORES (e.g. 6,7) pins every recorder and its helpers to those cores, and the desktop
# to the others (bench/recorder_desktop.sh); PALVO_BENCH_BUSY=N runs N busy loops for the whole
# bench, pinned with the recorders (and their sound server) to PALVO_BENCH_CORES or else to the
# first N cores, so that every recorder shares each of its cores with a loop.
# The last table gives, for the runs with sound, the stop time and how far apart the two tracks
# end (audio end minus video end), median and worst.
#
# Usage: bench/recorder_vs_peers.sh [build folder, default build/release]. Not part of CI. Run it
# on a quiet machine: the CPU figures are only comparable when nothing else competes.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$root/build/release}
# shellcheck source=bench/recorder_desktop.sh
source "$root/bench/recorder_desktop.sh"
korvel=$build/app/korvel
seconds=${PALVO_BENCH_SECONDS:-20}
rounds=${PALVO_BENCH_ROUNDS:-3}
recorders=${PALVO_BENCH_RECORDERS:-korvel ffmpeg ssr}
sounds=${PALVO_BENCH_SOUND:-no yes}
busy=${PALVO_BENCH_BUSY:-0}
[ -x "$korvel" ] || { echo "missing $korvel: build the Release build first" >&2; exit 2; }

# The cores the recorders and the busy loops share; nothing pinned without either knob.
pinned=()
bench_pin_cores
if [ "$busy" -gt 0 ] && [ ${#pinned[@]} -eq 0 ]; then
  pinned=(taskset -c "0-$(($(nproc) < busy ? $(nproc) - 1 : busy - 1))")
fi

need=()
tools="xdotool:xdotool ffplay:ffmpeg Xvfb:xvfb pulseaudio:pulseaudio pactl:pulseaudio-utils xdpyinfo:x11-utils"
[[ " $recorders " != *" ssr "* ]] || tools="simplescreenrecorder:simplescreenrecorder $tools"
[ "$busy" -eq 0 ] || tools="taskset:util-linux $tools"
for tool in $tools; do
  command -v "${tool%%:*}" >/dev/null || need+=("${tool#*:}")
done
if [ ${#need[@]} -gt 0 ]; then
  echo "installing ${need[*]}"
  if [ "$(id -u)" -ne 0 ]; then SUDO=sudo; else SUDO=; fi
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${need[@]}" >/dev/null
fi

work=$(mktemp -d /tmp/recorder-vs-peers-XXXXXX)
pids=()
cleanup() {
  local pid i watchdog
  # The newest first, so the player still has its X server while it ends; one that hangs on its
  # way out all the same is killed.
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null || true; done
  (sleep 10; kill -9 "${pids[@]}") >/dev/null 2>&1 &
  watchdog=$!
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  kill "$watchdog" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
[ -z "${PALVO_BENCH_KEEP:-}" ] || trap 'for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done; echo "kept $work"' EXIT

# --- the screen, its moving content and the sound server
bench_start_screen
bench_start_sound_server
sleep 2

# frames (as frames/the frames its span holds), gaps over 60 ms, audio minus video duration (ms)
# of a file: "frames/span gaps diff".
file_figures() {
  [ -s "$1" ] || { echo "0 0 -"; return; }
  local packets
  packets=$(ffprobe -v error -show_entries packet=codec_type,pts_time,duration_time -of csv=p=0 "$1")
  local frames gaps vend aend
  frames=$(grep -c '^video' <<<"$packets" || true)
  # The frames the recorded span holds at 25 a second: each recorder stops a little differently
  # (a key, a command, a length), so a frame is missing only against its own span.
  frames="$frames/$(grep '^video' <<<"$packets" | cut -d, -f2 | sort -g | sed -n '1p;$p' | paste -sd' ' - |
    awk '{ printf "%.0f", (NF == 2 ? ($2 - $1) * 25 + 1 : 0) }')"
  gaps=$(grep '^video' <<<"$packets" | cut -d, -f2 | sort -g | awk 'NR > 1 && $1 - last > 0.060 { n++ } { last = $1 } END { print n + 0 }')
  vend=$(grep '^video' <<<"$packets" | awk -F, '$2 + $3 > e { e = $2 + $3 } END { print e + 0 }')
  aend=$(grep '^audio' <<<"$packets" | awk -F, '$2 + $3 > e { e = $2 + $3 } END { print (NR ? e : "none") }')
  echo "$frames $gaps $(awk -v a="$aend" -v v="$vend" 'BEGIN { if (a == "none") print "-"; else printf "%.0f", (a - v) * 1000 }')"
}

x264_options() { LC_ALL=C grep -a -o -m1 'options: [ -~]*' "$1" | head -c 4000 | tr ' ' '\n' | grep -a -v '^threads=\|^lookahead_threads=' | tr '\n' ' '; }

results=$work/results.txt
: >"$results"
record_result() {  # recorder sound round cpu rss frames gaps diff [stop_ms late worst_ms]
  echo "$*" >>"$results"
  printf "  %-8s %-6s round %s: cpu %6.2f s, rss %5s MiB, frames %4s, gaps %s, audio-video %s ms%s\n" "$1" "$2" "$3" \
    "$4" "$5" "$6" "$7" "$8" "${9:+, stop ${9} ms}${10:+, late grabs ${10}, worst ${11} ms}"
}

# --- korvel
run_korvel() {  # sound(yes/no) round
  local home=$work/korvel-home
  local server=$sound_server
  [ "$1" = yes ] || server=unix:/nonexistent
  korvel_launch "$home" 0 "$server"
  local pid=$korvel_pid
  korvel_record_whole_screen "$home"
  sleep "$seconds"
  korvel_stop "$home"
  local cpu rss
  cpu=$(awk -v a="$korvel_cpu0" -v b="$(cpu_of "$pid")" 'BEGIN { printf "%.2f", b - a }')
  rss=$(peak_rss_mib "$pid")
  kill "$pid"
  wait "$pid" 2>/dev/null || true
  local file timing
  file=$work/korvel-$1-$2.flv
  cp "$(ls "$home"/out/*.flv 2>/dev/null | head -1 || true)" "$file" 2>/dev/null || : >"$file"
  cp "$home/trace.txt" "${file%.flv}.trace" 2>/dev/null || true
  timing=$(sed -n 's/.*grab timing: [0-9]* requests, \([0-9]*\) late (> [0-9]* ms), worst \([0-9.]*\) ms.*/\1 \2/p' \
    "$home/trace.txt" 2>/dev/null | tail -1 || true)
  # shellcheck disable=SC2046
  record_result korvel "$1" "$2" "$cpu" "$rss" $(file_figures "$file") "$stop_ms" $timing
}

# --- ffmpeg
run_ffmpeg() {  # sound round
  local out=$work/ffmpeg-$1-$2.flv
  local sound_in=() sound_out=()
  if [ "$1" = yes ]; then
    sound_in=(-thread_queue_size 1024 -f pulse -sample_rate 44100 -channels 2 -i rec.monitor)
    sound_out=(-c:a aac -b:a 176400 -ar 44100 -ac 2)
  fi
  PULSE_SERVER=$sound_server "${pinned[@]}" ffmpeg -v error -nostdin -y -thread_queue_size 64 -f x11grab -framerate 25 \
    -video_size "$bench_screen" -i "$display" "${sound_in[@]}" -c:v libx264 -pix_fmt yuv420p -preset veryfast -crf 22 \
    "${sound_out[@]}" \
    -t "$seconds" "$out" &
  local pid=$!
  local cpu=0 rss=0
  local now_cpu now_rss
  while kill -0 "$pid" 2>/dev/null; do
    # An ended process's status no longer holds its memory: keep the last figures read.
    now_cpu=$(cpu_of "$pid" 2>/dev/null || true)
    now_rss=$(peak_rss_mib "$pid" 2>/dev/null || true)
    if [ -n "$now_cpu" ]; then cpu=$now_cpu; fi
    if [ -n "$now_rss" ]; then rss=$now_rss; fi
    sleep 0.2
  done
  wait "$pid"
  # shellcheck disable=SC2046
  record_result ffmpeg "$1" "$2" "$cpu" "$rss" $(file_figures "$out")
}

# --- SimpleScreenRecorder
run_ssr() {  # sound round
  local home=$work/ssr-home out=$work/ssr-$1-$2.flv
  rm -rf "$home"
  mkdir -p "$home/runtime"
  chmod 700 "$home/runtime"
  cat >"$home/settings.conf" <<EOF
[input]
audio_backend=pulseaudio
audio_enabled=$([ "$1" = yes ] && echo true || echo false)
audio_pulseaudio_source=rec.monitor
video_area=screen
video_area_screen=0
video_frame_rate=25
video_record_cursor=true
video_scale=false
video_x=0
video_y=0
video_w=$bench_screen_width
video_h=$bench_screen_height

[output]
add_timestamp=false
container=other
container_av=flv
file=$out
separate_files=false
video_allow_frame_skipping=true
video_codec=h264
video_h264_crf=22
video_h264_preset=2
audio_codec=aac
audio_codec_av=aac
audio_kbit_rate=176

[record]
hotkey_enable=false
show_recording_area=false
sound_notifications_enable=false

[welcome]
skip_page=true
EOF
  mkfifo "$home/commands"
  HOME=$home XDG_RUNTIME_DIR=$home/runtime PULSE_SERVER=$sound_server "${pinned[@]}" simplescreenrecorder \
    --settingsfile="$home/settings.conf" --start-hidden --no-systray --logfile="$home/log.txt" <"$home/commands" \
    >/dev/null 2>&1 &
  local pid=$!
  pids+=($pid)
  exec 7>"$home/commands"
  sleep 3
  local cpu0
  cpu0=$(cpu_of "$pid")
  echo record-start >&7
  sleep "$seconds"
  local stop_at
  stop_at=$(now)
  echo record-save >&7
  for _ in $(seq 500); do grep -q "Stopped page" "$home/log.txt" 2>/dev/null && break; sleep 0.01; done
  local stop_ms
  stop_ms=$(awk -v a="$stop_at" -v b="$(now)" 'BEGIN { printf "%.0f", (b - a) * 1000 }')
  local cpu rss
  cpu=$(awk -v a="$cpu0" -v b="$(cpu_of "$pid")" 'BEGIN { printf "%.2f", b - a }')
  rss=$(peak_rss_mib "$pid")
  echo quit >&7
  exec 7>&-
  wait "$pid" 2>/dev/null || true
  # shellcheck disable=SC2046
  record_result ssr "$1" "$2" "$cpu" "$rss" $(file_figures "$out") "$stop_ms"
}

echo "load average at the start: $(cut -d' ' -f1-3 /proc/loadavg)"
[ ${#pinned[@]} -eq 0 ] || echo "recorders and their helpers on cores ${pinned[2]}${desktop_pinned[*]:+, the desktop: ${desktop_pinned[*]}}"
if [ "$busy" -gt 0 ]; then
  echo "$busy busy loops on cores ${pinned[2]}, with the recorders and the sound server"
  for _ in $(seq "$busy"); do
    "${pinned[@]}" bash -c 'while :; do :; done' &
    pids+=($!)
  done
fi
grab_bench=$build/bench/frame_conversion_bench
if [ -x "$grab_bench" ]; then
  "${pinned[@]}" "$grab_bench" --benchmark_filter='BM_GrabCursorAndConversion|BM_CursorAndConversion/1920' --benchmark_format=json \
    --benchmark_out="$work/grab.json" --benchmark_out_format=json >/dev/null 2>"$work/grab.err" || true
  python3 -c 'import json, sys
for b in json.load(open(sys.argv[1]))["benchmarks"]:
    what = "grab + pointer + conversion" if b["name"].startswith("BM_Grab") else "pointer + conversion"
    print("korvel, one 1920x1080 frame, %s: %.2f ms" % (what, b["real_time"]))' "$work/grab.json" || true
fi
for sound in $sounds; do
  for round in $(seq "$rounds"); do
    echo "== round $round, sound: $sound"
    for r in $recorders; do "run_$r" "$sound" "$round"; done
  done
done
echo "load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"

if [[ " $recorders " == *" ssr "* ]]; then
  echo
  echo "== x264 options against SimpleScreenRecorder's (threads aside)"
  first_sound=${sounds%% *}
  reference=$(x264_options "$work/ssr-$first_sound-1.flv" 2>/dev/null || true)
  for r in $recorders; do
    f=$r-$first_sound-1
    [ -s "$work/$f.flv" ] || { echo "  ${f%%-*}: no file"; continue; }
    if [ "$(x264_options "$work/$f.flv" || true)" = "$reference" ]; then same=same; else same=DIFFERENT; fi
    echo "  ${f%%-*}: $same; $(grep -a -o -m1 'threads=[0-9]*' "$work/$f.flv" | head -1 || true)"
  done
fi

median() { sort -g | awk '{ a[NR] = $1 } END { if (NR == 0) print "-"; else if (NR % 2) print a[(NR + 1) / 2]; else print (a[NR / 2] + a[NR / 2 + 1]) / 2 }'; }
column_of() { awk -v r="$1" -v s="$2" -v c="$3" '$1 == r && $2 == s { print $c }' "$results" | median; }
range_of() { awk -v r="$1" -v s="$2" -v c="$3" '$1 == r && $2 == s { print $c }' "$results" | sort -g | sed -n '1p;$p' | paste -sd- -; }

echo
echo "== medians of $rounds rounds, ${seconds} s at 25 fps, screen $bench_screen, pattern $bench_picture"
printf "| %-8s | %10s | %13s | %13s | %-13s | %-11s | %-14s | %-9s | %-15s |\n" recorder "CPU s video" "CPU s w/ AAC" \
  "peak RSS MiB" "frames" "gaps > 60 ms" "audio-video ms" "stop ms" "late grabs/worst"
for r in $recorders; do
  printf "| %-8s | %10s | %13s | %13s | %-13s | %-11s | %-14s | %-9s | %-15s |\n" "$r" "$(column_of $r no 4)" \
    "$(column_of $r yes 4)" "$(range_of $r yes 5) / $(range_of $r no 5)" "$(range_of $r no 6) / $(range_of $r yes 6)" \
    "$(range_of $r no 7) / $(range_of $r yes 7)" "$(column_of $r yes 8)" \
    "$([ $r = ffmpeg ] && echo - || column_of $r yes 9)" \
    "$([ $r = korvel ] && echo "$(range_of $r no 10)/$(range_of $r yes 10), $(range_of korvel yes 11) ms" || echo -)"
done
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }'; }
echo
for peer in ssr ffmpeg; do
  [[ " $recorders " == *" korvel "* && " $recorders " == *" $peer "* ]] || continue
  video_ratio=-
  [[ " $sounds " != *" no "* ]] || video_ratio=$(ratio "$(column_of korvel no 4)" "$(column_of $peer no 4)")
  echo "korvel / $peer: CPU video $video_ratio, CPU with sound" \
    "$(ratio "$(column_of korvel yes 4)" "$(column_of $peer yes 4)"), peak RSS" \
    "$(ratio "$(column_of korvel yes 5)" "$(column_of $peer yes 5)")"
done
echo "(peak RSS is given as with sound / picture alone; frames and gaps as picture alone / with sound)"

# Stop time (column 9) and track ends (column 8, audio end minus video end) of the runs with sound.
values_of() { awk -v r="$1" -v c="$2" '$1 == r && $2 == "yes" && $c != "-" && $c != "" { print $c }' "$results"; }
magnitudes() { awk '{ print ($1 < 0 ? -$1 : $1) }'; }
worst_magnitude() { awk '{ v = $1 < 0 ? -$1 : $1; if (NR == 1 || v > w) { w = v; x = $1 } } END { print (NR ? x : "-") }'; }
if [[ " $sounds " == *" yes "* ]]; then
  echo
  echo "== stop and track ends with sound: $rounds rounds of ${seconds} s, $busy busy loops"
  echo "(track ends: audio end minus video end; median of the sizes, worst with its sign)"
  printf "| %-8s | %12s | %11s | %16s | %15s | %-24s |\n" recorder "stop ms med" "stop worst" "track ends med" \
    "track ends worst" "stop <= 2 s, ends <= 100 ms"
  for r in $recorders; do
    [ "$r" != ffmpeg ] || continue  # it ends by itself after its length: no stop to time
    within=$(awk -v r="$r" '$1 == r && $2 == "yes" { n++; d = $8 < 0 ? -$8 : $8; if ($8 != "-" && $9 <= 2000 && d <= 100) ok++ }
      END { printf "%d of %d", ok, n }' "$results")
    printf "| %-8s | %12s | %11s | %16s | %15s | %-24s |\n" "$r" "$(values_of "$r" 9 | median)" \
      "$(values_of "$r" 9 | sort -g | tail -1)" "$(values_of "$r" 8 | magnitudes | median)" \
      "$(values_of "$r" 8 | worst_magnitude)" "$within"
  done
fi
