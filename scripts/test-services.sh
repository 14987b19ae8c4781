#!/usr/bin/env bash
# Starts and stops the services the tests use: a virtual X display and a private PulseAudio
# daemon with a null sink "rec" (a 440 Hz sine plays into it) as the default sink and a source
# "mic" carrying a steady 1000 Hz tone as the default source. The microphone is the monitor of a
# second null sink with its own sine: the server's sine source delivers in irregular bursts.
# Source this file, then call `services_start` (exports DISPLAY and PULSE_SERVER once both run; a
# failed start leaves them as they were and says in one line which server failed and why) and
# `services_stop`. Everything lives in one temporary folder that `services_stop` removes.
#
# Both servers run apart from the caller's desktop session, as tests/support/apart_from_session.env
# says: `env "${apart_from_session[@]}" program ...` starts a program so, and
# `keep_apart_from_session` puts the calling shell so (for the benchmarks, whose every program
# then is).

services_dir=""
services_xvfb_pid=""
services_pulse_pid=""
services_keeper_pid=""
services_display=""
services_sound_server=""

# The rules as `env` arguments, removals first: "NAME" removes a variable, "NAME=value" sets it.
apart_from_session=()
services_read_session_rules() {
  local rules removed=() set=() rule
  rules="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/tests/support/apart_from_session.env"
  [ -r "$rules" ] || { echo "test-services: cannot read $rules" >&2; return 1; }
  while read -r rule; do
    if [[ $rule == *=* ]]; then set+=("$rule"); else removed+=(-u "$rule"); fi
  done < <(grep -v -e '^#' -e '^$' "$rules")
  apart_from_session=("${removed[@]}" "${set[@]}")
}
services_read_session_rules

keep_apart_from_session() {
  local i
  for ((i = 0; i < ${#apart_from_session[@]}; i++)); do
    if [ "${apart_from_session[i]}" = -u ]; then
      i=$((i + 1))
      unset "${apart_from_session[i]}"
    else
      export "${apart_from_session[i]?}"
    fi
  done
}

# A server's last words, on one line: the last error it marked as such, else its last line.
services_log_line() {
  local said
  said=$(grep -E '^(E: |\(EE\) .)' "$1" | tail -n 1 | sed 's/^(EE) //')
  [ -n "$said" ] || said=$(grep -v '^[[:space:]]*$' "$1" | tail -n 1)
  echo "${said:-it said nothing}"
}

services_fail() {
  echo "test-services: $*" >&2
  services_stop
  return 1
}

services_start_display() {
  local n
  for n in $(seq 77 120); do
    [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] || break
  done
  env "${apart_from_session[@]}" Xvfb ":$n" -screen 0 1280x720x24 -nolisten tcp -noreset >"$services_dir/xvfb.log" 2>&1 &
  services_xvfb_pid=$!
  services_display=":$n"
  local i
  for i in $(seq 1 100); do
    local info
    if info=$(DISPLAY=$services_display xdpyinfo 2>/dev/null); then
      for ext in RECORD MIT-SHM XFIXES; do
        [[ "$info" == *"    $ext"* ]] || { services_fail "the X server (Xvfb $services_display) lacks the $ext extension"; return 1; }
      done
      return 0
    fi
    kill -0 "$services_xvfb_pid" 2>/dev/null || break
    sleep 0.1
  done
  services_fail "the X server (Xvfb $services_display) did not start: $(services_log_line "$services_dir/xvfb.log")"
}

services_start_sound() {
  mkdir -p "$services_dir/runtime" "$services_dir/home"
  chmod 700 "$services_dir/runtime" "$services_dir/home"
  local socket="$services_dir/native"
  env "${apart_from_session[@]}" XDG_RUNTIME_DIR="$services_dir/runtime" HOME="$services_dir/home" \
    pulseaudio -n --daemonize=no --exit-idle-time=-1 --disallow-exit --use-pid-file=no \
    --system=no --disable-shm=no \
    -L "module-native-protocol-unix socket=$socket auth-anonymous=1" \
    -L "module-null-sink sink_name=rec rate=44100 format=s16le" \
    -L "module-sine sink=rec frequency=440" \
    -L "module-null-sink sink_name=micsink rate=44100 format=s16le" \
    -L "module-sine sink=micsink frequency=1000" \
    -L "module-remap-source master=micsink.monitor source_name=mic" \
    >"$services_dir/pulse.log" 2>&1 &
  services_pulse_pid=$!
  services_sound_server="unix:$socket"
  local i
  for i in $(seq 1 100); do
    if PULSE_SERVER=$services_sound_server pactl info >/dev/null 2>&1; then
      PULSE_SERVER=$services_sound_server pactl set-default-sink rec &&
        PULSE_SERVER=$services_sound_server pactl set-default-source mic || break
      # The null sink and the sine source, unlike sound cards, keep their idle 2 s timers armed
      # when a new low-latency listener arrives, so a recording's first 2 s of sound would come
      # late or not at all. Permanent 10 ms listeners keep both at low latency.
      local device
      for device in rec.monitor mic; do
        PULSE_SERVER=$services_sound_server parec -d "$device" --latency-msec=10 >/dev/null 2>&1 &
        services_keeper_pid="$services_keeper_pid $!"
      done
      sleep 2.5
      return 0
    fi
    kill -0 "$services_pulse_pid" 2>/dev/null || break
    sleep 0.1
  done
  services_fail "the sound server (PulseAudio) did not start: $(services_log_line "$services_dir/pulse.log")"
}

services_start() {
  services_dir=$(mktemp -d /tmp/palvo-services-XXXXXX)
  services_start_display || return 1
  services_start_sound || return 1
  export DISPLAY=$services_display PULSE_SERVER=$services_sound_server
  echo "test-services: display $DISPLAY, sound server $PULSE_SERVER"
}

services_stop() {
  local pid
  for pid in $services_keeper_pid $services_pulse_pid $services_xvfb_pid; do
    if kill -0 "$pid" 2>/dev/null; then
      kill "$pid" 2>/dev/null
      for _ in $(seq 1 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
      kill -9 "$pid" 2>/dev/null || true
      wait "$pid" 2>/dev/null || true
    fi
  done
  services_keeper_pid=""
  services_pulse_pid=""
  services_xvfb_pid=""
  services_display=""
  services_sound_server=""
  [ -n "$services_dir" ] && rm -rf "$services_dir"
  services_dir=""
  return 0
}
