#!/usr/bin/env bash
# fulgrenix-scan against FFmpeg's own decode of the same file, in the same
# run: a night of noise with flashes, H.264 at 30 frames a second, at
# 1920 x 1080 and 3840 x 2160, SECONDS long and filmed four times over end
# to end (so that starting up weighs as little as in a real storm's film).
# Each size's decode and scan take turns, ROUNDS times, and their medians
# are compared (wall clock, and processor time of all threads). Then
# resident memory of scans of the 1080p film once and four times over.
#
#   bench/scan_speed.sh [BUILD_DIR] [SECONDS] [ROUNDS]
set -euo pipefail

build=${1:-build}
seconds=${2:-10}
rounds=${3:-5}
scan="$build/fulgrenix-scan"
[ -x "$scan" ] || { echo "no $scan: build it first" >&2; exit 2; }
work=$(mktemp -d /tmp/fulgrenix-scan-bench-XXXXXX)
trap 'rm -rf "$work"' EXIT

film() {  # film SIZE FILE: a dim noisy night, a flash of 2 frames every 4 s
  ffmpeg -v error -y -f lavfi -i "color=c=0x16181e:s=$1:r=30,noise=alls=10:allf=t+u,drawbox=x=0:y=0:w=iw:h=ih:color=0xd0d0f0:t=fill:enable='lt(mod(n\,120)\,2)*gt(n\,30)'" \
    -t "$seconds" -c:v libx264 -preset ultrafast -crf 23 -pix_fmt yuv420p "$2"
}

# "wall cpu maxrss_kb" of one command.
measure() {
  /usr/bin/time -f '%e %U %S %M' -o "$work/time" "$@" >/dev/null 2>&1
  read -r wall user sys rss <"$work/time"
  echo "$wall $(echo "$user + $sys" | bc) $rss"
}

median() { sort -g | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR+1)/2] : (a[NR/2] + a[NR/2+1]) / 2}'; }

printf '%-10s %12s %12s %8s %12s %12s %8s\n' size decode_s scan_s wall_x decode_cpu scan_cpu cpu_x
for size in 1920x1080 3840x2160; do
  short="$work/night-$size-once.mp4" f="$work/night-$size.mp4"
  film "$size" "$short"
  printf "file '%s'\n" "$short" "$short" "$short" "$short" >"$work/list"
  ffmpeg -v error -y -f concat -safe 0 -i "$work/list" -c copy "$f"
  : >"$work/d" ; : >"$work/s"
  for _ in $(seq "$rounds"); do
    measure ffmpeg -v error -threads 0 -i "$f" -map 0:v -f null - >>"$work/d"
    measure "$scan" --quiet -o "$work/out-$size" "$f" >>"$work/s"
  done
  dw=$(cut -d' ' -f1 "$work/d" | median); sw=$(cut -d' ' -f1 "$work/s" | median)
  dc=$(cut -d' ' -f2 "$work/d" | median); sc=$(cut -d' ' -f2 "$work/s" | median)
  printf '%-10s %12s %12s %8.3f %12s %12s %8.3f\n' "$size" "$dw" "$sw" "$(echo "$sw / $dw" | bc -l)" \
    "$dc" "$sc" "$(echo "$sc / $dc" | bc -l)"
  grep -h '^  \(frames\|events\|saved\)' <("$scan" --quiet -o "$work/out-$size" "$f") | tr '\n' ' '; echo
done

# Memory: the 1080p film once, and four times over.
one="$work/night-1920x1080-once.mp4" four="$work/night-1920x1080.mp4"
rss1=$(measure "$scan" --quiet -o "$work/m1" "$one" | cut -d' ' -f3)
rss4=$(measure "$scan" --quiet -o "$work/m4" "$four" | cut -d' ' -f3)
echo "resident memory, 1920x1080: ${seconds} s film ${rss1} kB, $((4 * seconds)) s film ${rss4} kB"
