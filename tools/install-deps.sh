#!/usr/bin/env bash
# Installs every Debian package the project needs to build, test and run.
# Safe to run again: apt-get skips what is already there.
set -euo pipefail

packages=(
  # toolchain
  cmake ninja-build g++ pkg-config
  # Qt 5.15
  qtbase5-dev qtbase5-dev-tools libqt5sql5-sqlite qtwebengine5-dev libqt5webchannel5-dev
  qttools5-dev qttools5-dev-tools qttranslations5-l10n libqt5svg5-dev
  # whether the X screen has a compositing manager (translucent windows)
  libqt5x11extras5-dev libxcb1-dev
  # FFmpeg and the capture library's image layer
  libavformat-dev libavcodec-dev libavutil-dev libswscale-dev ffmpeg
  libjsoncpp-dev libturbojpeg0-dev libjpeg62-turbo-dev libfreetype-dev libfontconfig-dev
  fonts-nanum fonts-liberation2 fonts-noto-cjk
  # network and crypto
  libcurl4-openssl-dev libssl-dev openssl
  # HTML5 parser that cleans outside HTML
  libgumbo-dev
  # the desktop launchers that test a URL-scheme registration (gio, and
  # xdg-open, which has a launcher of its own without a desktop environment)
  libglib2.0-bin xdg-utils
  # headless GUI runs and screenshots, with a window manager as a desktop has
  xvfb xauth x11-apps x11-utils imagemagick openbox xdotool
  # the accessibility bus and a reader of it (what a screen reader is told)
  dbus at-spi2-core python3-pyatspi
  # benchmarks and the scripts beside them
  ffmpegthumbnailer curl bc python3
  # fuzz targets: clang with libFuzzer and the sanitizer runtimes
  clang-14 libclang-rt-14-dev
  # font subsetting for the embedded fonts
  python3-fonttools
  # the elevation prompt (pkexec, with polkit's daemon and action folder),
  # the tests' drop to an unprivileged user (setpriv, runuser) and the check
  # of the installed polkit action (xmllint)
  pkexec polkitd util-linux libxml2-utils
)

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all packages present"
  exit 0
fi
export DEBIAN_FRONTEND=noninteractive
# Another apt or dpkg run (an unattended upgrade, a second build) holds the
# package manager's lock: wait for it instead of failing at once.
apt_options=(-o DPkg::Lock::Timeout="${APT_LOCK_TIMEOUT:-900}")
echo "install-deps: installing ${#missing[@]} packages: ${missing[*]}"
echo "install-deps: updating the package lists (waiting for a busy package manager if need be)"
"${sudo_cmd[@]}" apt-get "${apt_options[@]}" update
"${sudo_cmd[@]}" apt-get "${apt_options[@]}" install -y --no-install-recommends "${missing[@]}"
echo "install-deps: done"
