# The desktop the recorder benchmarks run on, and korvel driven on it as a user drives it.
# Sourced by recorder_vs_peers.sh and recorder_memory.sh, which keep `work` (a temporary folder)
# and `pids` (what their exit ends) and may set `pinned` (a taskset prefix for korvel).
#
# PALVO_BENCH_SCREEN (default 1920x1080) is the size of the private X screen; PALVO_BENCH_PICTURE
# (default the screen's size) the size of the moving pattern played full screen on it: a smaller
# one keeps the player's own work down on a large screen while every pixel still moves.
# PALVO_BENCH_CORES (e.g. 6,7 or 6-7; default unset, nothing pinned) is where the recorders and
# their helpers (the sound server and its listener) run, every recorder alike (bench_pin_cores).
# The desktop (X server and pattern) and the bench's own commands then run on the other cores, so
# that they take none of the recorders' time, the desktop ahead of other work there (as root): a
# pattern that stalls behind a busy machine would leave the encoders less to do.

# The desktop and everything on it (X server, sound server, pattern, the recorders) run apart from
# the desktop session of whoever runs the benchmark, as the tests' programs do.
# shellcheck source=scripts/test-services.sh
source "$(dirname "${BASH_SOURCE[0]}")/../scripts/test-services.sh"
keep_apart_from_session

bench_screen=${PALVO_BENCH_SCREEN:-1920x1080}
bench_picture=${PALVO_BENCH_PICTURE:-$bench_screen}
[[ $bench_screen =~ ^([0-9]+)x([0-9]+)$ ]] || { echo "PALVO_BENCH_SCREEN must be WIDTHxHEIGHT" >&2; exit 2; }
bench_screen_width=${BASH_REMATCH[1]}
bench_screen_height=${BASH_REMATCH[2]}
[[ $bench_picture =~ ^[0-9]+x[0-9]+$ ]] || { echo "PALVO_BENCH_PICTURE must be WIDTHxHEIGHT" >&2; exit 2; }

# Sets `pinned` (a taskset prefix for the recorders and their helpers) and `desktop_pinned` (one
# for the desktop: the cores left) from PALVO_BENCH_CORES, and moves the calling shell to the
# cores left; nothing without it.
desktop_pinned=()
bench_pin_cores() {
  [ -n "${PALVO_BENCH_CORES:-}" ] || return 0
  [[ $PALVO_BENCH_CORES =~ ^[0-9]+(-[0-9]+)?(,[0-9]+(-[0-9]+)?)*$ ]] ||
    { echo "PALVO_BENCH_CORES is a list of cores such as 6,7 or 6-7" >&2; exit 2; }
  command -v taskset >/dev/null || { echo "missing taskset (util-linux)" >&2; exit 2; }
  local item core others=() chosen=" "
  for item in ${PALVO_BENCH_CORES//,/ }; do
    for core in $(seq "${item%-*}" "${item#*-}"); do chosen+="$core "; done
  done
  for core in $(seq 0 $(($(nproc --all) - 1))); do [[ $chosen == *" $core "* ]] || others+=("$core"); done
  pinned=(taskset -c "$PALVO_BENCH_CORES")
  [ ${#others[@]} -gt 0 ] || return 0
  local rest
  rest=$(IFS=,; echo "${others[*]}")
  taskset -p -c "$rest" $$ >/dev/null
  desktop_pinned=(taskset -c "$rest")
  [ "$(id -u)" -ne 0 ] || desktop_pinned=(nice -n -5 "${desktop_pinned[@]}")
}

# A private X server of the bench's size with the moving pattern over all of it; exports DISPLAY
# and sets `display`.
bench_start_screen() {
  local n
  for n in $(seq 140 199); do [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] || break; done
  display=":$n"
  "${desktop_pinned[@]}" Xvfb "$display" -screen 0 "${bench_screen}x24" -nolisten tcp -noreset >"$work/xvfb.log" 2>&1 &
  pids+=($!)
  export DISPLAY=$display
  for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
  SDL_AUDIODRIVER=dummy "${desktop_pinned[@]}" ffplay -v quiet -nostats -an -fs -f lavfi -i "testsrc2=size=$bench_picture:rate=25" &
  pids+=($!)
}

# A private sound server: a null sink "rec" with a 440 Hz tone, the default sink, its monitor
# kept busy. Sets `sound_server`.
bench_start_sound_server() {
  mkdir -m 700 -p "$work/pulse" "$work/pulse/runtime"
  XDG_RUNTIME_DIR=$work/pulse/runtime HOME=$work/pulse "${pinned[@]}" \
    pulseaudio -n --daemonize=no --exit-idle-time=-1 --disallow-exit --use-pid-file=no --system=no \
    -L "module-native-protocol-unix socket=$work/pulse/native auth-anonymous=1" \
    -L "module-null-sink sink_name=rec rate=44100 format=s16le" \
    -L "module-sine sink=rec frequency=440" >"$work/pulse.log" 2>&1 &
  pids+=($!)
  sound_server=unix:$work/pulse/native
  for _ in $(seq 100); do PULSE_SERVER=$sound_server pactl info >/dev/null 2>&1 && break; sleep 0.1; done
  PULSE_SERVER=$sound_server pactl set-default-sink rec
  # The idle null sink answers new listeners late; a steady low-latency listener keeps it awake.
  PULSE_SERVER=$sound_server "${pinned[@]}" parec -d rec.monitor --latency-msec=10 >/dev/null 2>&1 &
  pids+=($!)
}

# CPU seconds (all threads) of a process so far; its peak and its present resident memory.
cpu_of() { awk -v hz="$(getconf CLK_TCK)" '{ printf "%.3f\n", ($14 + $15) / hz }' "/proc/$1/stat"; }
peak_rss_mib() { awk '/VmHWM/ { printf "%.0f\n", $2 / 1024 }' "/proc/$1/status"; }
rss_mib() { awk '/VmRSS/ { printf "%.0f\n", $2 / 1024 }' "/proc/$1/status"; }
now() { date +%s.%N; }

# Starts korvel in a fresh home `$1` with normal quality and the computer's sound (or the sound
# choice `$4`: 1 the microphone, 2 both), recording to FLV (file type 0) or MP4 (1) as `$2`, its
# sound from server `$3`, its services at a closed local port. Sets `korvel_pid`; its trace goes
# to $1/trace.txt.
korvel_launch() {  # home file_type sound_server [sound]
  local home=$1
  rm -rf "$home"
  mkdir -p "$home/.local/share/palvo" "$home/.config/palvo" "$home/out" "$home/runtime"
  chmod 700 "$home/runtime"
  cat >"$home/.local/share/palvo/setting.ini" <<EOF
[General]
desktop_path=$home/out/
desktop_quality=2
desktop_filetype=$2
desktop_sound=${4:-0}
EOF
  printf 'desktop_site_url=http://127.0.0.1:9/\nusage_report_url=http://127.0.0.1:9/\ncrash_report_url=http://127.0.0.1:9/\n' \
    >"$home/.config/palvo/services.ini"
  HOME=$home XDG_RUNTIME_DIR=$home/runtime XDG_DATA_HOME=$home/.local/share XDG_CONFIG_HOME=$home/.config \
    PULSE_SERVER=$3 PALVO_TRACE_FILE=$home/trace.txt "${pinned[@]}" "$korvel" >"$home/korvel.log" 2>&1 &
  korvel_pid=$!
  pids+=($korvel_pid)
  # A loaded machine takes a while to show the window of a large screen.
  for _ in $(seq 300); do xdotool search --name PalvoKorvelCapture >/dev/null 2>&1 && break; sleep 0.1; done
  sleep 1
}

# How many times a line of korvel's trace ($1/trace.txt) holds `$2`.
trace_count() {
  local count
  count=$(grep -c "$2" "$1/trace.txt" 2>/dev/null) || true
  echo "${count:-0}"
}

# From korvel's window: its record button, a click on the screen's moving pattern (the whole
# screen), then the begin hotkey; returns once the recording's clock runs. Sets `korvel_cpu0`, the
# process's CPU seconds just before the hotkey.
korvel_record_whole_screen() {  # home
  local window wX wY started
  window=$(xdotool search --name PalvoKorvelCapture | head -1)
  eval "$(xdotool getwindowgeometry --shell "$window" | grep -E '^(X|Y)=' | sed 's/^/w/')"
  xdotool mousemove $((wX + 120)) $((wY + 80)) click 1  # the record button
  # The frozen screen covers the whole screen once it is up; a large one takes seconds to come up
  # on a busy machine, and a click before that picks nothing.
  local layer_up=no size
  for _ in $(seq 300); do
    for window in $(xdotool search --onlyvisible --pid "$korvel_pid" 2>/dev/null || true); do
      size=$(xdotool getwindowgeometry --shell "$window" 2>/dev/null | grep -E '^(WIDTH|HEIGHT)=' | paste -sd' ' - || true)
      if [ "$size" = "WIDTH=$bench_screen_width HEIGHT=$bench_screen_height" ]; then layer_up=yes; fi
    done
    [ "$layer_up" = no ] || break
    sleep 0.1
  done
  sleep 1
  xdotool mousemove $((bench_screen_width / 2)) $((bench_screen_height / 2))
  sleep 0.5
  xdotool click 1  # the whole screen
  sleep 1
  korvel_cpu0=$(cpu_of "$korvel_pid")
  started=$(trace_count "$1" "grab_thread start")
  xdotool key F9
  for _ in $(seq 200); do [ "$(trace_count "$1" "grab_thread start")" -gt "$started" ] && break; sleep 0.05; done
}

# The end hotkey; returns once the file is finished (a slow stop up to a minute). Sets `stop_ms`.
korvel_stop() {  # home
  local stop_at finished give_up=$((EPOCHSECONDS + 60))
  finished=$(trace_count "$1" "the file time is")
  stop_at=$(now)
  xdotool key F11
  while [ "$(trace_count "$1" "the file time is")" -le "$finished" ] && [ "$EPOCHSECONDS" -lt "$give_up" ]; do
    sleep 0.01
  done
  stop_ms=$(awk -v a="$stop_at" -v b="$(now)" 'BEGIN { printf "%.0f", (b - a) * 1000 }')
}
