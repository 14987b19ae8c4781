#!/usr/bin/env bash
# Starts and stops the services the tests use: a virtual X display and a private PulseAudio
# daemon with a null sink "rec" (a 440 Hz sine plays into it) as the default sink and a source
# "mic" carrying a steady 1000 Hz tone as the default source. The microphone is the monitor of a
# second null sink with its own sine: the server's sine source delivers in irregular bursts.
# Source this file, then call `services_start` (exports DISPLAY and PULSE_SERVER) and
# `services_stop`. Everything lives in one temporary folder that `services_stop` removes.

services_dir=""
services_xvfb_pid=""
services_pulse_pid=""
services_keeper_pid=""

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
  Xvfb ":$n" -screen 0 1280x720x24 -nolisten tcp -noreset >"$services_dir/xvfb.log" 2>&1 &
  services_xvfb_pid=$!
  export DISPLAY=":$n"
  local i
  for i in $(seq 1 100); do
    local info
    if info=$(xdpyinfo 2>/dev/null); then
      for ext in RECORD MIT-SHM XFIXES; do
        [[ "$info" == *"    $ext"* ]] || { services_fail "the X server lacks the $ext extension"; return 1; }
      done
      return 0
    fi
    kill -0 "$services_xvfb_pid" 2>/dev/null || break
    sleep 0.1
  done
  services_fail "Xvfb did not start on $DISPLAY: $(tail -n 5 "$services_dir/xvfb.log")"
}

services_start_sound() {
  mkdir -p "$services_dir/runtime" "$services_dir/home"
  chmod 700 "$services_dir/runtime" "$services_dir/home"
  local socket="$services_dir/native"
  XDG_RUNTIME_DIR="$services_dir/runtime" HOME="$services_dir/home" \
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
  export PULSE_SERVER="unix:$socket"
  local i
  for i in $(seq 1 100); do
    if pactl info >/dev/null 2>&1; then
      pactl set-default-sink rec && pactl set-default-source mic || break
      # The null sink and the sine source, unlike sound cards, keep their idle 2 s timers armed
      # when a new low-latency listener arrives, so a recording's first 2 s of sound would come
      # late or not at all. Permanent 10 ms listeners keep both at low latency.
      local device
      for device in rec.monitor mic; do
        parec -d "$device" --latency-msec=10 >/dev/null 2>&1 &
        services_keeper_pid="$services_keeper_pid $!"
      done
      sleep 2.5
      return 0
    fi
    kill -0 "$services_pulse_pid" 2>/dev/null || break
    sleep 0.1
  done
  services_fail "PulseAudio did not start: $(tail -n 5 "$services_dir/pulse.log")"
}

services_start() {
  services_dir=$(mktemp -d /tmp/palvo-services-XXXXXX)
  services_start_display || return 1
  services_start_sound || return 1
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
  [ -n "$services_dir" ] && rm -rf "$services_dir"
  services_dir=""
  return 0
}
