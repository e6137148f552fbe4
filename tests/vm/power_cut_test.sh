#!/usr/bin/env bash
# Power cuts while the programs write: in each round the virtual machine
# gets a fresh disk image (ext4, default options, virtio, cache=none) and
# saves a photo of every frame onto it (fulgrenix-session --threshold 0
# --clock real) while it scans a short storm video there too, until QEMU
# is killed at a random moment. The image is then checked here as the next boot would
# find it (e2fsck replays the journal): every photo, the scan's report,
# plot, sheet and frames that have their names are whole, in every round.
#   tests/vm/power_cut_test.sh [BUILD_DIR] [ROUNDS]      (default build 10)
# POWER_CUT_SEED repeats a run's moments. Exit 77, with a line saying why,
# where it cannot run.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-build}" && pwd)
rounds=${2:-10}
# Cut between these tenths of a second after the scan ended and the first
# photo had its name: from after the first commit of the file system's
# journal (5 s), which writes names, to well before the system writes the
# data (30 s), which names alone would leave empty.
earliest=60
latest=200
for f in "$build/fulgrenix-session" "$build/fulgrenix-scan" "$build/tests/fulgrenix-whole-files"; do
  [ -x "$f" ] || { echo "power cut: $f is not built" >&2; exit 2; }
done
for tool in mkfs.ext4 e2fsck debugfs ffmpeg; do
  command -v "$tool" > /dev/null || { echo "SKIPPED: the power-cut test needs $tool (scripts/install-deps.sh installs it)" >&2; exit 77; }
done
seed=${POWER_CUT_SEED:-$(date +%s)}
RANDOM=$seed
echo "power cut: $rounds rounds, seed $seed"

work=$(mktemp -d)
vm=""
cleanup() {
  if [ -n "$vm" ]; then
    [ -s "$work/qemu.pid" ] && kill -KILL "$(cat "$work/qemu.pid")" 2> /dev/null
    wait "$vm" 2> /dev/null
  fi
  rm -rf "$work"
}
trap cleanup EXIT

# Four seconds of a dark sky with a flash every two.
ffmpeg -v error -f lavfi -i "color=c=0x181820:s=320x240:r=24:d=4" \
  -vf "lutyuv=y=230:enable='between(mod(t\,2)\,1\,1.1)'" -c:v mpeg4 -q:v 4 "$work/storm.mp4" ||
  { echo "power cut: cannot make the video" >&2; exit 2; }

start=$(date +%s)
failed=0
for round in $(seq 1 "$rounds"); do
  round_start=$(date +%s)
  image=$work/disk.img
  rm -f "$image" "$work/qemu.pid" "$work/console.log"
  mkfs.ext4 -q -F "$image" 256M > /dev/null || { echo "power cut: mkfs.ext4 failed" >&2; exit 2; }
  "$here/run-in-vm.sh" --timeout 300 --disk "$image" --console "$work/console.log" --pidfile "$work/qemu.pid" \
    -- sh "$here/power_cut_writes.sh" "$build" "$work/storm.mp4" > "$work/vm.out" 2>&1 &
  vm=$!
  waited=0
  while ! grep -q "power-cut: photos" "$work/console.log" 2> /dev/null && kill -0 "$vm" 2> /dev/null &&
    [ $waited -lt 1800 ]; do
    sleep 0.1; waited=$((waited + 1))
  done
  if ! grep -q "power-cut: photos" "$work/console.log" 2> /dev/null; then
    echo "FAIL round $round: the machine never began the photos; it said:"
    grep "power-cut:" "$work/console.log" 2> /dev/null | sed 's/^/    /'
    tail -n 12 "$work/vm.out" | sed 's/^/    /'
    failed=$((failed + 1))
    kill -KILL "$(cat "$work/qemu.pid" 2> /dev/null)" 2> /dev/null
    wait "$vm"; vm=""
    continue
  fi
  cut=$((earliest + RANDOM % (latest - earliest + 1)))
  sleep "$((cut / 10)).$((cut % 10))"
  kill -KILL "$(cat "$work/qemu.pid")"
  wait "$vm"; vm=""
  [ -n "${POWER_CUT_VERBOSE:-}" ] && grep "power-cut:" "$work/console.log"

  # As the next mount would: the journal replayed, then the files read
  # straight from the image.
  e2fsck -fy "$image" > "$work/fsck.out" 2>&1
  fsck_status=$?
  out=$work/out
  rm -rf "$out"; mkdir -p "$out"
  debugfs -R "rdump /desktop /scan $out" "$image" > /dev/null 2>&1
  photos=()
  for f in "$out"/desktop/Fulgrenix/*; do [ -f "$f" ] && photos+=("$f"); done
  scan=()
  for f in "$out"/scan/*; do [ -f "$f" ] && scan+=("$f"); done
  problems=""
  [ $fsck_status -lt 4 ] || problems="e2fsck found errors it left ($fsck_status): $(tail -n 3 "$work/fsck.out")"
  [ ${#photos[@]} -gt 0 ] || problems="$problems no photo reached the disk;"
  for name in report.csv levels.png contact.png; do
    [ -f "$out/scan/$name" ] || problems="$problems no $name;"
  done
  # Hidden names are staging files, which never had a final name.
  for part in photos scan; do
    declare -n files=$part
    [ ${#files[@]} -gt 0 ] || continue
    label=photos; [ $part = scan ] && label="scan files"
    if ! "$build/tests/fulgrenix-whole-files" "${files[@]}" > "$work/whole.out"; then
      problems="$problems $(wc -l < "$work/whole.out") of ${#files[@]} $label not whole: $(head -n 4 "$work/whole.out" | sed "s|$out/||" | tr '\n' ';')"
    fi
    unset -n files
  done
  line="round $round: cut $((cut / 10)).$((cut % 10)) s after the scan and the first photo, ${#photos[@]} photos, ${#scan[@]} scan files, $(( $(date +%s) - round_start )) s"
  if [ -z "$problems" ]; then
    echo "PASS $line"
  else
    echo "FAIL $line:$problems"
    failed=$((failed + 1))
  fi
done
echo "power cut: $((rounds - failed)) of $rounds rounds whole, $(( $(date +%s) - start )) s in all"
[ $failed -eq 0 ]
