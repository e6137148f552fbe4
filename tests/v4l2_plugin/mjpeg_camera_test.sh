#!/usr/bin/env bash
# An MJPEG-only webcam through the real libv4l2: the test plugin is put in
# libv4l2's plugin folder, in a mount namespace of this test's own, beside
# the plugins already there, and fulgrenix-session takes photos from it.
#   mjpeg_camera_test.sh BUILD_DIR
set -uo pipefail
build=$1
plugin=$build/tests/fulgrenix-mjpeg-camera.so
plugins=$(dirname "$(ls /usr/lib/*/libv4l/plugins/*.so 2>/dev/null | head -n 1)" 2>/dev/null)
[ -n "$plugins" ] || plugins=/usr/lib/$(gcc -dumpmachine 2>/dev/null)/libv4l/plugins
# The probe makes the same bind mount as the runs below, so that a root
# which cannot have one (a chroot whose / is no mount point) is told why.
probe=$(mktemp -d)
if ! why=$(unshare -m mount --bind "$probe" "$probe" 2>&1); then
  rmdir "$probe"
  echo "SKIPPED: a mount namespace of its own with a bind mount is needed: ${why:-unshare failed}"
  [ "$(id -u)" -ne 0 ] && echo "(only root may make one here: run as root)"
  exit 77
fi
rmdir "$probe"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/plugins" "$work/cameras"
cp "$plugins"/*.so "$work/plugins/" 2>/dev/null
cp "$plugin" "$work/plugins/"
: > "$work/cameras/webcam.mjpeg-camera"
: > "$work/cameras/webcam.black.mjpeg-camera"

failed=0
# run NAME ARGS...: the session in the namespace; output in $work/NAME.
run() {
  local name=$1; shift
  mkdir -p "$work/$name"
  unshare -m bash -c 'mkdir -p "$1" && mount --bind "$2" "$1" && shift 2 && exec "$@"' _ \
    "$plugins" "$work/plugins" timeout 120 "$build/fulgrenix-session" --sound off --desktop "$work/$name" "$@" \
    > "$work/$name/out" 2>&1
}
check() {  # NAME CONDITION-TEXT RESULT
  if [ "$3" = 0 ]; then echo "PASS $1"; else echo "FAIL $1: $2"; sed 's/^/    /' "$work/$1/out"; failed=1; fi
}

for size in 640x480 1280x720; do
  run "bars-$size" --camera "v4l2:$work/cameras/webcam.mjpeg-camera@$size" --threshold 0 --seconds 0.2
  photo=$(ls "$work/bars-$size"/Fulgrenix/*.jpeg 2>/dev/null | tail -n 1)
  ok=1
  if [ -n "$photo" ] && grep -q "camera v4l2 .*MJPEG test camera $size MJPG 30 fps" "$work/bars-$size/out" &&
     "$build/tests/fulgrenix-colour-bars" "$photo" >> "$work/bars-$size/out"; then ok=0; fi
  check "bars-$size" "no photo of the right bars, or the camera not named" $ok
done

# The smallest size, black: every sample lies in the frame, so 0 %, and
# nothing triggers at 1 %.
run black --camera "v4l2:$work/cameras/webcam.black.mjpeg-camera@160x120" --threshold 1 --seconds 0.5
ok=1
grep -q "^photos: 0$" "$work/black/out" && ! grep -q "^frames: 0$" "$work/black/out" &&
  grep -q "^errors: 0$" "$work/black/out" && ok=0
check black "a black 160x120 picture triggered" $ok
[ $failed = 0 ] && echo "MJPEG webcam: all passed"
exit $failed
