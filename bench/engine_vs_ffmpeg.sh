#!/usr/bin/env bash
# Runs the engine benchmarks beside the ffmpeg command on the same input and prints the ratios:
#  1. cursor blend + BGRA -> yuv420p (fast bilinear) per frame at 1280x720 and 1920x1080;
#  2. 250 frames of the synthetic desktop at 1920x1080: CPU seconds, wall time, file size
#     (the engine's CPU must stay within 1.1 times the command's);
#  3. a real-time recording on two cores (PALVO_BENCH_SECONDS, default 60): frames pushed,
#     queued and encoded, the queue's high-water mark, request jitter, stop latency;
#  4. a recording of PALVO_BENCH_SECONDS at 1280x720 with the computer's sound and the microphone
#     mixed, beside ffmpeg recording the same sound sources with the same codec settings: CPU
#     seconds and each file's audio minus video duration;
#  5. the offset of sound against picture across 5 pause/resume cycles (a white picture and a beep
#     started together after each resume);
#  6. the process's resident memory while a mixed recording goes on after the microphone left
#     the sound server (flat: nothing piles up behind the input that stopped).
# Sections 4 to 6 record the test services' sound server (null sink "rec" with a 440 Hz sine,
# source "mic" with 1000 Hz); without PULSE_SERVER set the script starts the services itself.
# Usage: bench/engine_vs_ffmpeg.sh [build folder, default build/release]. Not part of CI.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$root/build/release}
for b in frame_conversion_bench engine_encode_bench engine_realtime_bench engine_sound_bench; do
  [ -x "$build/bench/$b" ] || { echo "missing $build/bench/$b: build the benchmarks first" >&2; exit 2; }
done

work=$(mktemp -d)
started_services=""
trap '[ -z "$started_services" ] || services_stop || true; rm -rf "$work"' EXIT
export TMPDIR="$work"

json_value() {  # file benchmark-name-prefix key
  python3 -c 'import json,sys
for b in json.load(open(sys.argv[1]))["benchmarks"]:
    if b["name"].startswith(sys.argv[2]):
        print(b.get(sys.argv[3], "nan")); break' "$1" "$2" "$3"
}

# Seconds of user+system CPU and wall time of one command: "cpu wall".
measure() {
  /usr/bin/time -f "%U %S %e" -o "$work/time.out" "$@" >/dev/null 2>"$work/cmd.err" || { cat "$work/cmd.err" >&2; return 1; }
  awk '{ printf "%.3f %.3f\n", $1 + $2, $3 }' "$work/time.out"
}

echo "== 1. cursor blend and conversion, per frame"
PALVO_BENCH_BGRA_DIR="$work" "$build/bench/frame_conversion_bench" --benchmark_format=json \
  --benchmark_out="$work/conv.json" --benchmark_out_format=json >/dev/null 2>"$work/conv.err"
printf "%-10s %12s %12s %8s\n" size engine_ms ffmpeg_ms ratio
for size in 1280x720 1920x1080; do
  w=${size%x*}; h=${size#*x}
  engine_ms=$(json_value "$work/conv.json" "BM_CursorAndConversion/$w/$h" real_time)
  frames=200
  for _ in $(seq $frames); do cat "$work/bgra_$size.raw"; done >"$work/many.raw"
  convert() {
    measure ffmpeg -v error -f rawvideo -pix_fmt bgra -s "$size" -i "$1" -sws_flags fast_bilinear \
      -pix_fmt yuv420p -f null -
  }
  wall_many=$(convert "$work/many.raw" | cut -d' ' -f2)
  wall_one=$(convert "$work/bgra_$size.raw" | cut -d' ' -f2)
  # The command's start-up is left out: (time for N frames - time for 1) / (N - 1).
  ffmpeg_ms=$(awk -v a="$wall_many" -v b="$wall_one" -v n=$frames 'BEGIN { printf "%.3f", (a - b) * 1000 / (n - 1) }')
  printf "%-10s %12.3f %12.3f %8.2f\n" "$size" "$engine_ms" "$ffmpeg_ms" \
    "$(awk -v e="$engine_ms" -v f="$ffmpeg_ms" 'BEGIN { print (f > 0 ? e / f : 0) }')"
done
rm -f "$work/many.raw"

echo "== 2. 250 frames at 1920x1080, libx264 veryfast crf 22"
PALVO_BENCH_RAW="$work/desktop.yuv" "$build/bench/engine_encode_bench" --benchmark_format=json \
  --benchmark_out="$work/enc.json" --benchmark_out_format=json >/dev/null 2>"$work/enc.err"
e_cpu=$(json_value "$work/enc.json" BM_Engine250 engine_cpu_s)
e_wall=$(json_value "$work/enc.json" BM_Engine250 wall_s)
e_bytes=$(json_value "$work/enc.json" BM_Engine250 bytes)
read -r f_cpu f_wall < <(measure ffmpeg -v error -y -f rawvideo -pix_fmt yuv420p -s 1920x1080 -r 25 \
  -i "$work/desktop.yuv" -c:v libx264 -preset veryfast -crf 22 "$work/out.flv")
f_bytes=$(stat -c %s "$work/out.flv")
printf "%-8s %10s %10s %12s\n" "" cpu_s wall_s bytes
printf "%-8s %10.2f %10.2f %12.0f\n" engine "$e_cpu" "$e_wall" "$e_bytes"
printf "%-8s %10.2f %10.2f %12.0f\n" ffmpeg "$f_cpu" "$f_wall" "$f_bytes"
cpu_ratio=$(awk -v e="$e_cpu" -v f="$f_cpu" 'BEGIN { printf "%.2f", e / f }')
echo "cpu ratio engine/ffmpeg: $cpu_ratio (the engine runs in real time, so its wall time is 10 s by design)"
echo "size ratio engine/ffmpeg: $(awk -v e="$e_bytes" -v f="$f_bytes" 'BEGIN { printf "%.2f", e / f }')"
rm -f "$work/desktop.yuv"

echo "== 3. real-time recording on two cores (${PALVO_BENCH_SECONDS:-60} s)"
taskset -c 0,1 "$build/bench/engine_realtime_bench" --benchmark_format=json \
  --benchmark_out="$work/rt.json" --benchmark_out_format=json >/dev/null 2>"$work/rt.err"
for key in pushed queued encoded queue_high_water request_gap_mean_ms jitter_rms_ms jitter_worst_ms stop_latency_ms; do
  printf "%-22s %10.1f\n" "$key" "$(json_value "$work/rt.json" BM_EngineRealTime "$key")"
done

seconds=${PALVO_BENCH_SECONDS:-60}
if [ -z "${PULSE_SERVER:-}" ]; then
  # shellcheck source=scripts/test-services.sh
  source "$root/scripts/test-services.sh"
  started_services=1
  services_start >/dev/null
fi

# Runs one benchmark of engine_sound_bench into $work/<name>.json; fails on its error.
sound_bench() {  # name
  "$build/bench/engine_sound_bench" --benchmark_filter="^$1/" --benchmark_format=json \
    --benchmark_out="$work/$1.json" --benchmark_out_format=json >/dev/null 2>"$work/$1.err"
  local error
  error=$(json_value "$work/$1.json" "$1" error_message)
  [ "$error" = nan ] || { echo "$1: $error" >&2; return 1; }
}

# Audio minus video stream duration of a file, in milliseconds.
av_diff_ms() {
  local v a
  v=$(ffprobe -v error -select_streams v:0 -show_entries stream=duration -of csv=p=0 "$1")
  a=$(ffprobe -v error -select_streams a:0 -show_entries stream=duration -of csv=p=0 "$1")
  awk -v v="$v" -v a="$a" 'BEGIN { printf "%.1f", (a - v) * 1000 }'
}

echo "== 4. $seconds s at 1280x720 with both sound sources mixed, libx264 veryfast crf 22, AAC 44.1 kHz stereo"
PALVO_BENCH_RAW="$work/desktop720.yuv" sound_bench BM_EngineMixedSound
e_cpu=$(json_value "$work/BM_EngineMixedSound.json" BM_EngineMixedSound engine_cpu_s)
e_diff=$(json_value "$work/BM_EngineMixedSound.json" BM_EngineMixedSound av_diff_ms)
# The same picture (the engine's first 250 frames, looped in real time), both sound sources
# mixed, the engine's codec settings (its AAC bit rate: 176400 bit/s at 44.1 kHz stereo).
read -r f_cpu f_wall < <(measure ffmpeg -v error -nostdin -y \
  -re -stream_loop -1 -f rawvideo -pix_fmt yuv420p -s 1280x720 -r 25 -i "$work/desktop720.yuv" \
  -f pulse -sample_rate 44100 -channels 2 -i rec.monitor -f pulse -sample_rate 44100 -channels 2 -i mic \
  -filter_complex "[1:a][2:a]amix=inputs=2[a]" -map 0:v -map "[a]" \
  -c:v libx264 -preset veryfast -crf 22 -c:a aac -b:a 176400 -ar 44100 -ac 2 -t "$seconds" "$work/sound.mp4")
f_diff=$(av_diff_ms "$work/sound.mp4")
printf "%-8s %10s %14s\n" "" cpu_s audio-video_ms
printf "%-8s %10.2f %14.1f\n" engine "$e_cpu" "$e_diff"
printf "%-8s %10.2f %14.1f\n" ffmpeg "$f_cpu" "$f_diff"
echo "cpu ratio engine/ffmpeg: $(awk -v e="$e_cpu" -v f="$f_cpu" 'BEGIN { printf "%.2f", e / f }')"
rm -f "$work/desktop720.yuv"

echo "== 5. sound against picture across 5 pause/resume cycles (white picture and 3000 Hz beep together)"
sound_bench BM_EngineAvOffsetAcrossPauses
for key in white_onsets beep_onsets beep_lead_ms offset_ms_0 offset_ms_1 offset_ms_2 offset_ms_3 offset_ms_4 \
    offset_ms_5 offset_mean_ms offset_worst_ms av_diff_ms; do
  printf "%-22s %10.1f\n" "$key" "$(json_value "$work/BM_EngineAvOffsetAcrossPauses.json" BM_EngineAvOffsetAcrossPauses "$key")"
done
echo "offset: the beep's start in the file less the white picture's, less how late the beep was played;"
echo "offset_ms_0 is before any pause, mean and worst are over the cycles after a pause"

echo "== 6. memory while the microphone is gone (30 s, both sources mixed, microphone unloaded at 5 s)"
sound_bench BM_EngineMemoryWhenTheMicrophoneGoes
printf "%-22s %12s %12s\n" "" "mic stays" "mic goes"
for key in rss_at_loss_mib rss_at_end_mib rss_slope_kib_per_s heap_slope_kib_per_s video_s audio_s; do
  printf "%-22s %12.1f %12.1f\n" "$key" \
    "$(json_value "$work/BM_EngineMemoryWhenTheMicrophoneGoes.json" BM_EngineMemoryWhenTheMicrophoneGoes/0/ "$key")" \
    "$(json_value "$work/BM_EngineMemoryWhenTheMicrophoneGoes.json" BM_EngineMemoryWhenTheMicrophoneGoes/1/ "$key")"
done

if awk -v r="$cpu_ratio" 'BEGIN { exit !(r > 1.1) }'; then
  echo "section 2: engine CPU is more than 1.1 times the command's" >&2
  exit 1
fi
