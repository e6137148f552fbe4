#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Fulgrenix
# need, leaving out those already installed. Used by ./run.sh and ./test.sh.
set -euo pipefail

packages=(cmake ninja-build g++ pkg-config python3
          libgtest-dev libbenchmark-dev
          libjpeg62-turbo-dev libpng-dev libv4l-dev
          libfreetype-dev libfontconfig-dev fonts-wine fonts-dejavu-core
          libsdl2-dev
          libavformat-dev libavcodec-dev libswscale-dev libavutil-dev
          # the storm scanner's tests and benchmark film their videos with it
          ffmpeg
          # the sanitizer build and the fuzz targets
          clang libclang-rt-14-dev
          # the end-to-end tests: an X server of their own, a person's
          # mouse and keyboard, its screenshots, the desktop entry's check
          xvfb xdotool x11-apps desktop-file-utils
          # the storm scanner: its tests read the photos' EXIF back with
          # ImageMagick, its speed script times with time(1) and bc
          imagemagick time bc)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}"
  sudo_cmd=""
  [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  $sudo_cmd apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq "${missing[@]}"
fi
