#!/usr/bin/env bash
# A newcomer's first hour on a fresh Debian 12: mmdebstrap makes a bare
# root (minbase, from this machine's apt sources), the sources are copied
# in, and inside.sh runs ./run.sh as a user without sudo (one line saying
# root is needed) and as root, then every command the README names after
# it, the package's install and purge, and a second build whose package
# must be the same bytes. The package is then checked by lintian here.
#
#   tests/fresh_root/fresh_root_test.sh        (as root; about 15 minutes)
#
# FRESH_ROOT_MINUTES bounds the whole run (default 45). Exit 77: it cannot
# run on this machine (not root, or no mmdebstrap).
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
src=$(cd "$here/../.." && pwd)
minutes=${FRESH_ROOT_MINUTES:-45}

if [ "$(id -u)" -ne 0 ]; then echo "SKIPPED: making a Debian root needs root"; exit 77; fi
for tool in mmdebstrap ffmpeg lintian; do
  command -v "$tool" > /dev/null || { echo "SKIPPED: $tool is not installed (scripts/install-deps.sh test)"; exit 77; }
done
sources=()
for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
  [ -s "$f" ] && grep -qE '^[[:space:]]*(deb |Types:)' "$f" && sources+=("$f")
done
[ ${#sources[@]} -gt 0 ] || { echo "SKIPPED: this machine has no apt sources to take"; exit 77; }

work=$(mktemp -d "${TMPDIR:-/var/tmp}/fulgrenix-fresh-root-XXXXXX")
root=$work/root
cleanup() {
  # mmdebstrap unmounts what it mounted, unless it was stopped: then here.
  grep -F " $root/" /proc/mounts | awk '{print $2}' | sort -r | while read -r m; do umount -l "$m"; done
  rm -rf "$work"
}
trap cleanup EXIT

# The sources as they are here, changes not yet committed included.
if git -C "$src" rev-parse --is-inside-work-tree > /dev/null 2>&1; then
  git -C "$src" ls-files -co --exclude-standard -z | tar -C "$src" --null -T - -cf "$work/src.tar"
else
  tar -C "$src" --exclude='./build*' -cf "$work/src.tar" .
fi
# A filmed storm: four dark seconds and one flash of two frames.
ffmpeg -loglevel error -f lavfi -i "color=c=0x141414:s=320x240:r=25:d=4" \
  -vf "drawbox=x=0:y=0:w=iw:h=ih:color=white:t=fill:enable='between(n,50,51)'" \
  -c:v libx264 -pix_fmt yuv420p "$work/storm.mp4" || { echo "FAIL: ffmpeg could not make the test video"; exit 1; }

began=$SECONDS
# At most four cores, as for every build beside other work on this machine.
timeout --kill-after=60 "${minutes}m" taskset -c 0-3 mmdebstrap --variant=minbase --mode=root --quiet \
  --customize-hook='chroot "$1" useradd --create-home newcomer' \
  --customize-hook="mkdir \"\$1/src\" && tar -C \"\$1/src\" -xf $work/src.tar && cp $work/storm.mp4 \"\$1/tmp/\"" \
  --customize-hook="chroot \"\$1\" env -i HOME=/root LANG=C.UTF-8 PATH=/usr/sbin:/usr/bin:/sbin:/bin \
    bash /src/tests/fresh_root/inside.sh > $work/inside.log 2>&1; echo \$? > $work/inside.status" \
  bookworm "$root" "${sources[@]}" > "$work/mmdebstrap.log" 2>&1
made=$?
cat "$work/inside.log" 2>/dev/null
failed=0
if [ "$(cat "$work/inside.status" 2>/dev/null)" != 0 ]; then
  failed=1
  if [ ! -s "$work/inside.log" ]; then
    echo "FAIL: the fresh root was not made (mmdebstrap: $made)"
    tail -n 30 "$work/mmdebstrap.log"
  fi
fi

# The package, as Debian's checker sees it: no hardening tag at any level.
deb=$(ls "$root"/src/build/fulgrenix_*_amd64.deb 2>/dev/null | head -n 1)
if [ -n "$deb" ]; then
  lintian -I -E --pedantic --no-tag-display-limit "$deb" > "$work/lintian.out" 2>&1
  if grep -q "hardening" "$work/lintian.out"; then
    echo "FAIL lintian -I -E --pedantic tags the package's hardening"
    failed=1
  else
    echo "PASS lintian -I -E --pedantic: no hardening tag"
  fi
  sed 's/^/    /' "$work/lintian.out"
fi
echo "fresh root: $((SECONDS - began)) s"
[ "$failed" = 0 ] && echo "fresh Debian 12 root: all passed"
exit $failed
