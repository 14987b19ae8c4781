#!/usr/bin/env bash
# How long korvel takes from the click on its record button to its frozen screen, over a video
# playing under its main window (ffplay, 25 pictures a second, full screen), on the desktops users
# have: no window manager, openbox, picom drawing shadows without a window manager and under openbox,
# picom under window managers that frame the main window otherwise (fvwm's title bar, icewm's two
# frames), picom fading windows (-f, no settings file) under openbox, fvwm and awesome (its default
# settings: a title bar round every window), picom under bspwm, which tiles the main window, and
# under jwm, and KWin with its own compositing.
#
# Each desktop gets a private Xvfb (PALVO_BENCH_SCREEN, default 1920x1080) and a fresh korvel; the
# click comes from XTest and the time runs until the full-screen window is mapped
# (bench/click_to_layer.cpp). PALVO_BENCH_TRIES (default 8) selections each, put away with Escape;
# the median and the range are printed per desktop. PALVO_BENCH_DESKTOPS (default "bare openbox
# picom openbox-picom fvwm-picom icewm-picom jwm-picom openbox-picom-fade fvwm-picom-fade
# awesome-picom-fade bspwm-picom kwin") chooses the desktops.
#
# Usage: bench/selection_latency.sh [build folder, default build/release]. Not part of CI.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$root/build/release}
korvel=$build/app/korvel
clicker=$build/bench/click_to_layer
tries=${PALVO_BENCH_TRIES:-8}
for tool in "$korvel" "$clicker"; do
  [ -x "$tool" ] || { echo "missing $tool: build the Release build first" >&2; exit 2; }
done
work=$(mktemp -d)
pids=()
pinned=()
stop_all() {
  local pid
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  pids=()
}
trap 'stop_all; rm -rf "$work"' EXIT
# shellcheck source=bench/recorder_desktop.sh
source "$root/bench/recorder_desktop.sh"

median_and_range() {
  sort -n | awk '{ v[NR] = $1 } END { m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2;
                                       printf "median %d ms (%d-%d, %d tries)\n", m, v[1], v[NR], NR }'
}

# The private X server with the video over all of it as a plain window: a full-screen one would lie
# above korvel's main window under a window manager.
start_screen_with_video() {
  local n
  for n in $(seq 140 199); do [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] || break; done
  Xvfb ":$n" -screen 0 "${bench_screen}x24" -nolisten tcp -noreset >"$work/xvfb.log" 2>&1 &
  pids+=($!)
  export DISPLAY=":$n"
  for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
  SDL_AUDIODRIVER=dummy ffplay -v quiet -nostats -an -noborder -left 0 -top 0 \
    -f lavfi -i "testsrc2=size=$bench_screen:rate=25" &
  pids+=($!)
}

# The window managers read no settings of the user's: a home of their own and an empty settings
# file (awesome: the settings its package gives every user). bspwm's tiles the video too (it would
# float a window of a fixed size over the main window), which then plays beside the main window.
mkdir -p "$work/wm-home"
: >"$work/wm-settings"
printf '#!/bin/sh\nbspc rule -a "*" state=tiled\n' >"$work/bspwm-settings"
chmod +x "$work/bspwm-settings"
start_window_manager() {
  case $1 in
    openbox) openbox --sm-disable ;;
    fvwm) HOME=$work/wm-home fvwm -f "$work/wm-settings" ;;
    icewm) HOME=$work/wm-home ICEWM_PRIVCFG=$work/wm-home icewm --config="$work/wm-settings" ;;
    awesome) HOME=$work/wm-home XDG_CONFIG_HOME=$work/wm-home awesome --config /etc/xdg/awesome/rc.lua ;;
    bspwm) HOME=$work/wm-home XDG_CONFIG_HOME=$work/wm-home bspwm -c "$work/bspwm-settings" ;;
    jwm) HOME=$work/wm-home jwm ;;
    # KWin asks its session bus for much; it composites the screen itself.
    kwin) HOME=$work/wm-home XDG_CONFIG_HOME=$work/wm-home dbus-run-session -- kwin_x11 --replace ;;
  esac >/dev/null 2>&1 &
  pids+=($!)
}
# picom drawing shadows, or fading windows (`fade`), as users start it without a settings file.
start_picom() {
  local effect=--shadow
  [ "${1:-}" != fade ] || effect=-f
  picom --backend xrender "$effect" --no-vsync --config /dev/null >/dev/null 2>&1 &
  pids+=($!)
}

for desktop in ${PALVO_BENCH_DESKTOPS:-bare openbox picom openbox-picom fvwm-picom icewm-picom jwm-picom \
               openbox-picom-fade fvwm-picom-fade awesome-picom-fade bspwm-picom kwin}; do
  start_screen_with_video
  case $desktop in
    bare) ;;
    picom) start_picom ;;
    *-picom-fade)
      start_window_manager "${desktop%-picom-fade}"
      start_picom fade ;;
    *-picom)
      start_window_manager "${desktop%-picom}"
      start_picom ;;
    *) start_window_manager "$desktop" ;;
  esac
  sleep 2
  korvel_launch "$work/home" 0 unix:/nonexistent
  window=$(xdotool search --name PalvoKorvelCapture | head -1)
  eval "$(xdotool getwindowgeometry --shell "$window" | grep -E '^(X|Y|WIDTH|HEIGHT)=' | sed 's/^/w/')"
  # The window's own size (the least it takes); a tiling window manager gives it more, and the
  # window's content stands in the middle of it.
  read -r own_width own_height < <(xprop -id "$window" WM_NORMAL_HINTS |
    sed -n 's/.*minimum size: \([0-9]*\) by \([0-9]*\).*/\1 \2/p')
  record_x=$((wX + (wWIDTH - ${own_width:-$wWIDTH}) / 2 + 120))
  record_y=$((wY + (wHEIGHT - ${own_height:-$wHEIGHT}) / 2 + 80))
  : >"$work/times"
  for _ in $(seq "$tries"); do
    sleep 1
    "$clicker" "$record_x" "$record_y" >>"$work/times"
    sleep 1
    xdotool key Escape
    xdotool search --sync --onlyvisible --name PalvoKorvelCapture >/dev/null
  done
  printf '%-20s %s\n' "$desktop" "$(median_and_range <"$work/times")"
  stop_all
done
