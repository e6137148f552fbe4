#!/usr/bin/env bash
# How much of a core the real program uses on the real clock, stopped and
# detecting at 640 x 480 (level 100 %: no photos from a quiet sky), in a
# real window under a private X server and headless. Prints one line per
# case: the share of one core over the measured span. Then what the sound
# costs while no beep is due: the program and a private PulseAudio server
# (set up as a desktop's, its device resting while nothing plays), with
# the sound on and with FULGRENIX_AUDIO=none, and the ratio of the two
# (goal: at most 1.1 stopped).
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
# Clicks Démarrer in the main window, wherever it was placed.
click_start() {
  local window X Y WIDTH HEIGHT SCREEN
  window=$(xdotool search --sync --onlyvisible --name '^Fulgrenix$' | head -1)
  eval "$(xdotool getwindowgeometry --shell "$window")"
  xdotool mousemove $((X + 352)) $((Y + 15)) click 1
}
# Nanoseconds on a core of all the threads of process $1.
cpu_ns() { cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ s += $1 } END { printf "%d", s }'; }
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
click_start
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

# ---- The sound on against none, in the real window.
if ! command -v pulseaudio >/dev/null; then
  echo "sound: pulseaudio is not installed"
  exit 0
fi
pulse=$work/pulse
mkdir -p "$pulse"
cat >"$pulse/default.pa" <<EOF
load-module module-null-sink sink_name=bench rate=48000 channels=1
set-default-sink bench
load-module module-suspend-on-idle
load-module module-native-protocol-unix socket=$pulse/native auth-anonymous=1
EOF
env -u PULSE_SERVER HOME="$pulse" XDG_RUNTIME_DIR="$pulse" XDG_CONFIG_HOME="$pulse" PULSE_RUNTIME_PATH="$pulse" \
  PULSE_STATE_PATH="$pulse" pulseaudio -n -F "$pulse/default.pa" --daemonize=no --exit-idle-time=-1 \
  --use-pid-file=no --log-target=stderr >"$pulse/log" 2>&1 &
server=$!
pids+=("$server")
export PULSE_SERVER=unix:$pulse/native
for _ in $(seq 100); do pactl info >/dev/null 2>&1 && break; sleep 0.1; done
# Per cent of a core used by the program and by the server over the span.
measure_both() {
  local p0 s0 p1 s1
  p0=$(cpu_ns "$1") s0=$(cpu_ns "$server")
  sleep "$span"
  p1=$(cpu_ns "$1") s1=$(cpu_ns "$server")
  awk -v p=$((p1 - p0)) -v s=$((s1 - s0)) -v span="$span" 'BEGIN { printf "%.3f %.3f", p / span / 1e7, s / span / 1e7 }'
}
declare -A use
for audio in none pulse; do
  FULGRENIX_AUDIO=$audio FULGRENIX_DISPLAY=sdl "$build/fulgrenix" &
  program=$!
  pids+=("$program")
  sleep 3
  use[$audio,stopped]=$(measure_both "$program")
  click_start
  sleep 1
  use[$audio,detecting]=$(measure_both "$program")
  kill "$program"
  wait "$program" 2>/dev/null || true
done
for state in stopped detecting; do
  read -r pn sn <<<"${use[none,$state]}"
  read -r pp sp <<<"${use[pulse,$state]}"
  awk -v state="$state" -v pn="$pn" -v sn="$sn" -v pp="$pp" -v sp="$sp" 'BEGIN {
    printf "sound, %-10s fulgrenix %.3f %% and pulseaudio %.3f %% of a core; with none %.3f %% and %.3f %%; ratio %.2f\n",
      state ":", pp, sp, pn, sn, (pp + sp) / (pn + sn) }'
done
