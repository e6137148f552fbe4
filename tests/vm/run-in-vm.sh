#!/usr/bin/env bash
# Runs a command inside a small virtual machine that boots this machine's
# own Debian kernel, whose modules include the V4L2 test drivers (vivid)
# that a container's kernel may lack. The machine's root is this machine's
# root, shared read-only over virtio-9p with a RAM overlay on top, so the
# built programs and every installed tool are there, and nothing the command
# does inside reaches this machine. The command's output comes back on the
# standard output and its exit status is this script's.
#
#   tests/vm/run-in-vm.sh [--kvm] [--memory MiB] [--timeout SECONDS]
#                         [--disk IMAGE] [--console FILE] [--pidfile FILE] -- COMMAND [ARG...]
#
# --disk gives the machine a raw disk image as /dev/vda (virtio, cache=none:
# what the machine writes meets the image at once, what it only cached is
# lost with it). --console keeps its console in FILE, which the caller can
# watch; --pidfile names QEMU's process, which the caller may kill to cut
# the machine's power.
#
# The command runs as root in the working directory this script was started
# in. Exit status 125 with a line on the standard error: the machine could
# not be started or did not come back (see the console log it names).
# Exit status 77: QEMU cannot run here at all (the caller skips).
set -euo pipefail

accel=tcg
memory=1536
timeout_s=600
disk=""
console=""
pidfile=""
while [ $# -gt 0 ]; do
  case "$1" in
    --kvm) accel=kvm; shift ;;
    --memory) memory=$2; shift 2 ;;
    --timeout) timeout_s=$2; shift 2 ;;
    --disk) disk=$2; shift 2 ;;
    --console) console=$2; shift 2 ;;
    --pidfile) pidfile=$2; shift 2 ;;
    --) shift; break ;;
    *) break ;;
  esac
done
[ $# -gt 0 ] || { echo "usage: $0 [--kvm] [--memory MiB] [--timeout SECONDS] [--disk IMAGE] [--console FILE] [--pidfile FILE] -- COMMAND [ARG...]" >&2; exit 2; }

qemu=$(command -v qemu-system-x86_64 || true)
busybox=/bin/busybox
[ -x "$busybox" ] || busybox=$(command -v busybox || true)
# The list is read whole: grep -q leaving early would fail the pipe.
applets=$([ -n "$busybox" ] && "$busybox" --list 2>/dev/null)
if [ -z "$qemu" ] || [ -z "$busybox" ] || ! grep -qx sh <<< "$applets"; then
  echo "SKIPPED: the virtual machine needs qemu-system-x86_64 and busybox-static (scripts/install-deps.sh installs them)" >&2
  exit 77
fi

# The newest installed Debian kernel that has the vivid driver.
kernel_version=""
for k in $(ls -1 /boot/vmlinuz-* 2>/dev/null | sed 's|/boot/vmlinuz-||' | sort -V -r); do
  if [ -r "/boot/vmlinuz-$k" ] && [ -f "/lib/modules/$k/modules.dep" ] &&
     grep -q "/vivid.ko" "/lib/modules/$k/modules.dep"; then
    kernel_version=$k; break
  fi
done
if [ -z "$kernel_version" ]; then
  echo "SKIPPED: no readable kernel in /boot with the vivid driver (install linux-image-amd64)" >&2
  exit 77
fi
kernel=/boot/vmlinuz-$kernel_version
moddir=/lib/modules/$kernel_version

# The initramfs only needs what mounts the shared root; everything else
# (vivid included) is loaded from that root by its own modprobe. It is kept
# between runs, rebuilt when the kernel or this script changes. Runs side by
# side share the cache: each image is written under a name of its own and
# moved into place whole, and an image is removed only once no run has used
# it for a week, never while another run is about to boot it.
cache=${XDG_CACHE_HOME:-$HOME/.cache}/fulgrenix-vm
mkdir -p "$cache"
stamp=$(cat "$0" "$moddir/modules.dep" | sha1sum | cut -c1-12)
initramfs=$cache/initramfs-$kernel_version-$stamp.cpio.gz

# The modules `wanted` need, dependencies first, as modules.dep names them.
modules_for() {
  local seen=" " order=()
  visit() {
    local name=$1 line path deps d
    line=$(grep -E "(^|/)$name\.ko(\.[a-z]+)?:" "$moddir/modules.dep" | head -n1)
    [ -n "$line" ] || return 0
    path=${line%%:*}
    case "$seen" in *" $path "*) return 0 ;; esac
    seen="$seen$path "
    deps=${line#*:}
    for d in $deps; do
      d=$(basename "$d"); d=${d%%.ko*}
      visit "$d"
    done
    order+=("$path")
  }
  for m in "$@"; do visit "$m"; done
  printf '%s\n' "${order[@]}"
}

# Under QEMU's emulator the kernel's own decompressor takes most of a
# minute, so the kernel is unpacked once here and booted directly as an ELF
# image through its PVH entry point.
vmlinux=$cache/vmlinux-$kernel_version
if [ ! -f "$vmlinux" ] && grep -qx "CONFIG_PVH=y" "/boot/config-$kernel_version" 2>/dev/null; then
  unpacked=$(mktemp "$vmlinux.XXXXXX")
  python3 - "$kernel" "$unpacked" <<'PY' && chmod 644 "$unpacked" && mv "$unpacked" "$vmlinux" || rm -f "$unpacked"
import lzma, sys
packed = open(sys.argv[1], "rb").read()
start = packed.find(b"\xfd7zXZ\x00")
if start < 0:
    sys.exit(1)
image = lzma.LZMADecompressor().decompress(packed[start:])
if not image.startswith(b"\x7fELF"):
    sys.exit(1)
open(sys.argv[2], "wb").write(image)
PY
fi
[ -f "$vmlinux" ] && kernel=$vmlinux

if [ ! -f "$initramfs" ]; then
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  mkdir -p "$work"/{bin,dev,proc,sys,mnt/host,mnt/rw,mnt/root,mnt/job,modules}
  cp "$busybox" "$work/bin/busybox"
  for m in $(modules_for virtio_pci 9pnet_virtio 9p overlay); do
    case "$m" in
      *.xz) xz -dc "$moddir/$m" > "$work/modules/$(basename "${m%.xz}")" ;;
      *.zst) zstd -qdc "$moddir/$m" > "$work/modules/$(basename "${m%.zst}")" ;;
      *) cp "$moddir/$m" "$work/modules/" ;;
    esac
    basename "$m" | sed -E 's/\.(xz|zst)$//' >> "$work/modules/order"
  done
  cat > "$work/init" <<'INIT'
#!/bin/busybox sh
/bin/busybox mount -t proc proc /proc
/bin/busybox mount -t sysfs sys /sys
/bin/busybox mount -t devtmpfs dev /dev
for m in $(/bin/busybox cat /modules/order); do /bin/busybox insmod /modules/$m; done
fail() { echo "vm: $*" > /dev/console; /bin/busybox poweroff -f; }
/bin/busybox mount -t 9p -o trans=virtio,version=9p2000.L,ro,msize=262144 hostroot /mnt/host || fail "cannot mount the shared root"
/bin/busybox mount -t 9p -o trans=virtio,version=9p2000.L,msize=262144 job /mnt/job || fail "cannot mount the job folder"
/bin/busybox mount -t tmpfs -o size=75% rw /mnt/rw
/bin/busybox mkdir -p /mnt/rw/upper /mnt/rw/work
/bin/busybox mount -t overlay -o lowerdir=/mnt/host,upperdir=/mnt/rw/upper,workdir=/mnt/rw/work root /mnt/root || fail "cannot mount the overlay"
for d in proc sys dev; do /bin/busybox mount --move /$d /mnt/root/$d; done
/bin/busybox mkdir -p /mnt/root/tmp /mnt/root/run /mnt/root/job
# /tmp stays the host's under the overlay, writes going to RAM: a tree
# checked out there runs as well as one anywhere else.
/bin/busybox mount -t tmpfs run /mnt/root/run
/bin/busybox mount --move /mnt/job /mnt/root/job
/bin/busybox mkdir -p /mnt/root/dev/pts /mnt/root/dev/shm
/bin/busybox mount -t devpts devpts /mnt/root/dev/pts
/bin/busybox mount -t tmpfs shm /mnt/root/dev/shm
/bin/busybox chroot /mnt/root /bin/sh -c '/bin/sh /job/command > /job/output 2>&1; echo $? > /job/status'
/bin/busybox sync
/bin/busybox poweroff -f
INIT
  chmod +x "$work/init"
  packed=$(mktemp "$initramfs.XXXXXX")
  (cd "$work" && find . | cpio -o -H newc --quiet | gzip -1) > "$packed"
  chmod 644 "$packed"
  mv "$packed" "$initramfs"
  rm -rf "$work"
  trap - EXIT
fi

touch "$initramfs"
find "$cache" -maxdepth 1 -name 'initramfs-*' -mtime +7 -delete 2>/dev/null || true

job=$(mktemp -d)
trap 'rm -rf "$job"' EXIT
{
  echo "export PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin HOME=/root TMPDIR=/tmp LANG=C.UTF-8"
  printf 'cd %q || exit 125\n' "$PWD"
  printf '%q ' "$@"
  echo
} > "$job/command"

accel_opts=(-accel tcg,thread=single -cpu max)
if [ "$accel" = kvm ]; then accel_opts=(-accel kvm -cpu host); fi

extra_opts=()
if [ -n "$disk" ]; then extra_opts+=(-drive "file=$disk,format=raw,if=virtio,cache=none"); fi
if [ -n "$pidfile" ]; then extra_opts+=(-pidfile "$pidfile"); fi
[ -n "$console" ] || console=$job/console.log
status=0
timeout --kill-after=10 "$timeout_s" "$qemu" "${accel_opts[@]}" -m "$memory" -smp 1 "${extra_opts[@]}" \
  -nodefaults -no-reboot -display none -serial "file:$console" \
  -kernel "$kernel" -initrd "$initramfs" \
  -append "console=ttyS0 quiet loglevel=3 panic=-1 no_timer_check rdinit=/init" \
  -virtfs "local,path=/,mount_tag=hostroot,security_model=none,readonly=on,multidevs=remap" \
  -virtfs "local,path=$job,mount_tag=job,security_model=none" </dev/null || status=$?

[ -f "$job/output" ] && cat "$job/output"
if [ ! -f "$job/status" ]; then
  echo "vm: the machine did not finish the command (qemu exit status $status); its console said:" >&2
  tail -n 30 "$console" >&2 || true
  exit 125
fi
exit "$(cat "$job/status")"
