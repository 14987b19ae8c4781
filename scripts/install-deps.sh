#!/usr/bin/env bash
# Installs every Debian 12 package the project needs to build, test and run.
# Quick when everything is present: asks dpkg first and calls apt only for what is missing.
set -euo pipefail

packages=(
  # tool chain
  build-essential cmake ninja-build pkg-config git python3
  clang-14 libclang-rt-14-dev llvm-14 lld-14
  libgtest-dev libgmock-dev libbenchmark-dev
  # Qt 5
  qtbase5-dev qtbase5-dev-tools libqt5svg5-dev
  # the toolkit's X connection (QX11Info) and the XCB headers
  libqt5x11extras5-dev libxcb1-dev
  # Qt's own texts in Chinese (its file and folder dialogs), like the rest of the window
  qttranslations5-l10n
  # FFmpeg libraries and the command-line tools the tests check files with
  libavcodec-dev libavformat-dev libavutil-dev libavfilter-dev libswscale-dev libswresample-dev ffmpeg
  # OpenCV core and imgproc
  libopencv-core-dev libopencv-imgproc-dev
  # Boost: only the parts in use (asio, any, property_tree are header-only)
  libboost-dev libboost-system-dev libboost-thread-dev libboost-chrono-dev
  # network, data formats
  libcurl4-openssl-dev libjsoncpp-dev libexpat1-dev libzip-dev openssl libssl-dev
  # sound
  libpulse-dev pulseaudio pulseaudio-utils
  # X11
  libx11-dev libx11-xcb-dev libxext-dev libxfixes-dev libxdamage-dev libxcomposite-dev libxtst-dev libxrandr-dev xvfb x11-utils xdotool
  # the fast conversion of grabbed pictures into encoder frames
  libyuv-dev
  # the desktops the tests run on: a light window manager, one that keeps the focus from programs
  # the user is not working with, two that composite the screen themselves and one with and without
  # its compositor, four that frame windows otherwise (a title bar round every window; a window two
  # frames deep; a frame a fading compositor goes on drawing; a panel and no frame for a window that
  # asks for none), one that tiles windows and draws its border on the window itself, two
  # compositing managers (shadows; fades), and a clock of another program's
  openbox metacity mutter kwin-x11 xfwm4 fvwm icewm awesome jwm bspwm picom xcompmgr x11-apps
  # a font with CJK glyphs for the interface texts
  fonts-wqy-zenhei
  # a Wayland compositor without a screen and the toolkit's Wayland platform, for a start in a
  # Wayland session
  weston qtwayland5
  # a decimal-comma locale (generated below), for numbers written under the user's locale
  locales
  # test helpers
  zip unzip procps util-linux
  # for a user other than root, another user's id in the tests' own user namespace (newuidmap)
  uidmap
  # a session bus of a test's own, as a desktop session has one
  dbus-daemon dbus-bin
)

# A package removed with its configuration files kept is still known to dpkg, but not installed.
missing=()
for p in "${packages[@]}"; do
  [ "$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null)" = "install ok installed" ] || missing+=("$p")
done

SUDO=
need_root() {
  [ "$(id -u)" -ne 0 ] || return 0
  command -v sudo >/dev/null || { echo "install-deps: $1 needs root, and sudo is not installed: run scripts/install-deps.sh as root once" >&2; exit 1; }
  SUDO=sudo
}

if [ ${#missing[@]} -ne 0 ]; then
  need_root "installing ${missing[*]}"
  echo "install-deps: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

test_locale="de_DE.UTF-8"
if ! locale -a | grep -qix "de_DE.utf-\?8"; then
  need_root "generating the locale $test_locale"
  echo "install-deps: generating the locale $test_locale"
  if grep -q "^# *$test_locale UTF-8" /etc/locale.gen; then
    $SUDO sed -i "s/^# *\($test_locale UTF-8\)/\1/" /etc/locale.gen
  elif ! grep -q "^$test_locale UTF-8" /etc/locale.gen; then
    echo "$test_locale UTF-8" | $SUDO tee -a /etc/locale.gen >/dev/null
  fi
  # Only what is missing: the locales generated before stay as they are.
  $SUDO locale-gen --keep-existing >/dev/null
fi
