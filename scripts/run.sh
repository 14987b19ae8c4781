#!/usr/bin/env bash
# Starts the recorder: installs what is missing, builds the Release build and runs `korvel`.
# Without a display it starts a virtual X server first (and says so); the recorder then runs
# there, unseen, until it is closed or stopped with Ctrl+C.
# Arguments are passed on to korvel.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

scripts/install-deps.sh

build=build/run
# The compiler the tests are built with (scripts/test.sh).
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPALVO_BENCH=OFF \
  -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 >/dev/null
cmake --build "$build" --target korvel -j "${PALVO_JOBS:-$(nproc)}"

xvfb_pid=""
cleanup() {
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
}
trap cleanup EXIT

if [ -z "${DISPLAY:-}" ]; then
  for n in $(seq 90 150); do
    [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] || break
  done
  Xvfb ":$n" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  export DISPLAY=":$n"
  for _ in $(seq 1 100); do
    xdpyinfo >/dev/null 2>&1 && break
    kill -0 "$xvfb_pid" 2>/dev/null || { echo "run: the virtual X server did not start" >&2; exit 1; }
    sleep 0.1
  done
  echo "run: no DISPLAY was set; started a virtual X server on $DISPLAY (nothing is shown on a screen)"
fi

# The runtime folder holds the single-instance lock and the window's message socket; without a
# usable one the recorder keeps them in its own private folder under /tmp.
if [ -n "${XDG_RUNTIME_DIR:-}" ] && [ ! -d "$XDG_RUNTIME_DIR" ]; then
  unset XDG_RUNTIME_DIR
fi

echo "run: starting $build/app/korvel"
status=0
"$build/app/korvel" "$@" || status=$?
exit "$status"
