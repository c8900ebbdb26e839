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
  # FFmpeg and the capture library's image layer
  libavformat-dev libavcodec-dev libavutil-dev libswscale-dev ffmpeg
  libjsoncpp-dev libturbojpeg0-dev libjpeg62-turbo-dev libfreetype-dev libfontconfig-dev
  fonts-nanum fonts-liberation2 fonts-noto-cjk
  # network and crypto
  libcurl4-openssl-dev libssl-dev openssl
  # headless GUI runs and screenshots
  xvfb xauth x11-apps x11-utils imagemagick openbox xdotool
  # benchmark
  ffmpegthumbnailer
  # font subsetting for the embedded fonts
  python3-fonttools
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
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
