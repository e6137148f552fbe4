#!/bin/sh
# One round's writing, inside the virtual machine, on the disk whose power
# tests/vm/power_cut_test.sh cuts:
#   power_cut_writes.sh BUILD_DIR VIDEO
# Mounts /dev/vda (ext4, default options), saves a photo of every frame
# into desktop/Fulgrenix/ on it until the power goes, and meanwhile scans
# VIDEO into scan/. Each step says so on the console, where the caller
# watches: the cut is timed from "photos".
B=$(cd "$1" && pwd)
video=$2
say() { echo "power-cut: $* ($(cut -d' ' -f1 /proc/uptime) s up)" > /dev/console; }
modprobe virtio_blk && modprobe ext4 || { say "no disk driver"; exit 1; }
i=0
while [ ! -b /dev/vda ] && [ $i -lt 100 ]; do sleep 0.1; i=$((i + 1)); done
mkdir -p /mnt/disk
mount -t ext4 /dev/vda /mnt/disk || { say "the disk does not mount"; exit 1; }
mkdir -p /mnt/disk/desktop /mnt/disk/scan
say "mounted"
# The photos begin while the scan is written, as when a storm filmed
# earlier is scanned during the next.
"$B/fulgrenix-session" --sound off --desktop /mnt/disk/desktop --camera storm:640x480 \
  --threshold 0 --clock real --seconds 600 > /tmp/session.out 2>&1 &
session=$!
"$B/fulgrenix-scan" --quiet -o /mnt/disk/scan "$video" > /tmp/scan.out 2>&1 || { say "the scan failed: $(tail -n 3 /tmp/scan.out)"; exit 1; }
say "scanned"
# The cut is timed from the scan's end and the first photo's name, which
# the program's start under the emulator can make wait.
while ! ls /mnt/disk/desktop/Fulgrenix/*.jpeg > /dev/null 2>&1; do
  kill -0 $session 2> /dev/null || { say "the session ended: $(tail -n 3 /tmp/session.out)"; exit 1; }
  sleep 0.05
done
say "photos"
wait $session
