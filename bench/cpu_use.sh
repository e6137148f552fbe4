#!/usr/bin/env bash
# How much of a core the real program uses on the real clock, stopped and
# detecting at 640 x 480 (level 100 %: no photos from a quiet sky), in a
# real window under a private X server and headless. Prints one line per
# case: the share of one core over the measured span.
#
#   bench/cpu_use.sh [BUILD_DIR] [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
span=${2:-10}
hz=$(getconf CLK_TCK)
work=$(mktemp -d "${TMPDIR:-/tmp}/fulgrenix-cpu-XXXXXX")
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
# Share of a core that process $1 uses over the next $span seconds.
measure() {
  local before after
  before=$(ticks "$1")
  sleep "$span"
  after=$(ticks "$1")
  awk -v t=$((after - before)) -v hz="$hz" -v s="$span" 'BEGIN { printf "%.2f %%", 100 * t / hz / s }'
}

export FULGRENIX_AUDIO=none FULGRENIX_DESKTOP=$work FULGRENIX_CAMERA=storm:640x480:3
unset FULGRENIX_DPI FULGRENIX_SHOW FULGRENIX_DRIVE_C

# ---- A real window under Xvfb.
exec {fd}<> <(:)
Xvfb -displayfd "$fd" -screen 0 1024x768x24 -dpi 96 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
read -r -u "$fd" number
export DISPLAY=":$number"
FULGRENIX_DISPLAY=sdl "$build/fulgrenix" &
program=$!
pids+=("$program")
sleep 2
echo "window, stopped:   $(measure "$program") of a core over ${span} s"
xdotool mousemove $((3 + 352)) $((22 + 15)) click 1  # Démarrer
sleep 1
echo "window, detecting: $(measure "$program") of a core over ${span} s"
kill "$program"

# ---- Headless.
FULGRENIX_DISPLAY=headless "$build/fulgrenix" 2>/dev/null &
program=$!
pids+=("$program")
sleep 2
echo "headless, stopped: $(measure "$program") of a core over ${span} s"
kill "$program"
# Headless nobody can press Démarrer: the scripted session does, on the
# real clock.
"$build/fulgrenix-session" --clock real --camera "$FULGRENIX_CAMERA" --seconds $((span + 4)) --desktop "$work" >/dev/null &
program=$!
pids+=("$program")
sleep 2
echo "headless, detecting: $(measure "$program") of a core over ${span} s"
wait "$program" || true
echo "photos: $(find "$work" -name '*.jpeg' | wc -l)"
