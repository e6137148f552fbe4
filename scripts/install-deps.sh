#!/usr/bin/env bash
# Installs the Debian packages Fulgrenix needs, leaving out those already
# installed:
#   scripts/install-deps.sh run    building and running it (./run.sh)
#   scripts/install-deps.sh test   that, and everything the tests use (./test.sh)
set -euo pipefail

group=${1:-test}

# Building and running.
run_packages=(cmake ninja-build g++ pkg-config
              libjpeg62-turbo-dev libpng-dev libv4l-dev
              libfreetype-dev libfontconfig-dev fonts-wine fonts-dejavu-core
              libsdl2-dev libx11-dev libpulse-dev
              libavformat-dev libavcodec-dev libswscale-dev libavutil-dev
              # Debian's build flags, and the package (cpack -G DEB works
              # out its dependencies with dpkg-shlibdeps and file)
              dpkg-dev file)

# The tests, the benchmarks, the sanitizer build and the package checks.
test_packages=(python3
               libgtest-dev libbenchmark-dev
               # the sanitizer build and the fuzz targets
               clang libclang-rt-14-dev
               # the end-to-end tests: an X server of their own, a person's
               # mouse and keyboard, its screenshots, the desktop entry's check
               xvfb xdotool x11-apps desktop-file-utils
               # ... and real window managers, and what they say of windows
               openbox xfwm4 dbus x11-utils wmctrl
               # ... and a Wayland compositor that runs inside an X server
               weston
               # the end-to-end sound tests: a sound server of their own and
               # its recorder
               pulseaudio pulseaudio-utils
               # decoding the photos that a killed program left
               libjpeg-turbo-progs
               # the camera against the kernel's virtual webcam (vivid), in a
               # virtual machine booting Debian's own kernel
               qemu-system-x86 busybox-static v4l-utils linux-image-amd64
               # the power cuts in that machine: its disk made and checked
               e2fsprogs
               # the storm scanner's tests and benchmark film their videos
               # with ffmpeg, read the photos' EXIF back with ImageMagick,
               # and its speed script times with time(1) and bc
               ffmpeg imagemagick time bc
               # the Debian package and its checks, the manual pages
               dpkg-dev file fakeroot lintian appstream man-db groff-base
               # the code's layout, over the files git tracks
               clang-format git
               # a fresh Debian root for the newcomer's check (tests/fresh_root)
               mmdebstrap)

case "$group" in
  run) packages=("${run_packages[@]}") ;;
  test) packages=("${run_packages[@]}" "${test_packages[@]}") ;;
  *) echo "usage: $0 run|test" >&2; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

# The programs need none of the recommends (documentation, other fonts,
# sound servers, desktop helpers); the tests' machine keeps them, as the
# window managers, the compositor and QEMU are tested as a desktop has them.
install=(apt-get install -y -qq)
[ "$group" = run ] && install+=(--no-install-recommends)
install+=("${missing[@]}")
if [ "$(id -u)" -eq 0 ]; then
  as_root=()
elif command -v sudo >/dev/null 2>&1; then
  as_root=(sudo)
else
  echo "$0: installing packages needs root (no sudo here); as root, run: apt-get update && ${install[*]}" >&2
  exit 1
fi
echo "installing: ${missing[*]}"
"${as_root[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${as_root[@]}" "${install[@]}"
