#!/usr/bin/env bash
# Sets Fulgrenix up on this machine (the Debian packages it needs, then a
# build) and runs it on the built-in storm camera: in a real window when a
# display is there, otherwise as a scripted half minute of storm whose
# summary, photos and screenshot it shows.
set -euo pipefail
cd "$(dirname "$0")"

scripts/install-deps.sh run
build_dir=${BUILD_DIR:-build}
# Everything the README uses after this (the three programs, their manual
# pages, the changelog the package takes), without the tests and
# benchmarks, which need the packages ./test.sh adds.
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFULGRENIX_TESTS=OFF -DFULGRENIX_BENCH=OFF >/dev/null
cmake --build "$build_dir" -j "$(nproc)"

export FULGRENIX_CAMERA=${FULGRENIX_CAMERA:-storm}
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  echo "Fulgrenix on the storm camera; the photos go to the folder Fulgrenix on your desktop."
  status=0
  FULGRENIX_DISPLAY=sdl "$build_dir/fulgrenix" || status=$?
  # 2: a setting, or the display, could not be used; the reason is above.
  [ "$status" -ne 2 ] && exit "$status"
  echo "Running the scripted session instead."
fi

run_dir=$(mktemp -d "${TMPDIR:-/tmp}/fulgrenix-storm-XXXXXX")
echo "No window here: a scripted operator sets the level to 55 %, presses Démarrer,"
echo "watches 30 seconds of storm, presses Stop and closes the program."
"$build_dir/fulgrenix-session" --camera "$FULGRENIX_CAMERA" --threshold 55 --seconds 30 \
  --desktop "$run_dir/Desktop" --screenshot "$run_dir/main-window.png" --wav "$run_dir/beeps.wav" |
  tee "$run_dir/summary.txt"
folder=$(sed -n 's/^folder: //p' "$run_dir/summary.txt")
echo
echo "Photos:     $folder"
echo "Screenshot: $run_dir/main-window.png"
echo "Beeps:      $run_dir/beeps.wav"
