#!/bin/sh
# The camera cases against the kernel's virtual webcam (vivid); run inside
# the virtual machine as root, by tests/vm/vivid_test.sh:
#   vivid_cases.sh BUILD_DIR
# Prints PASS or FAIL per case and "N passed, N failed" at the end; exits 1
# when a case failed.
B=$(cd "$1" && pwd)
S=$B/fulgrenix-session
BARS=$B/tests/fulgrenix-colour-bars
passed=0
failed=0
pass() { passed=$((passed + 1)); echo "PASS $1"; }
fail() { failed=$((failed + 1)); echo "FAIL $1: $2"; [ -f "$D/out" ] && sed 's/^/    /' "$D/out" | tail -n 12; }
t0=$(date +%s)
mark() { echo "  ($1: $(( $(date +%s) - t0 )) s)"; t0=$(date +%s); }

# One webcam input, as a USB webcam is.
vivid() {
  modprobe -r vivid 2>/dev/null
  modprobe vivid n_devs=1 node_types=0x1 num_inputs=1 input_types=0x0 "$@" || { echo "FAIL: vivid does not load"; exit 1; }
  i=0
  while [ ! -e /dev/video0 ] && [ $i -lt 50 ]; do sleep 0.1; i=$((i + 1)); done
}

# session NAME LIMIT ARGS...: runs the scripted session with its output in
# $D/out, bounded by LIMIT seconds of wall time; $rc is its status.
session() {
  name=$1 limit=$2; shift 2
  D=$(mktemp -d)
  timeout -k 5 "$limit" "$S" --sound off --desktop "$D" "$@" > "$D/out" 2>&1
  rc=$?
}
field() { sed -n "s/^$1: //p" "$D/out"; }

# The photos of the 75 % colour bars: in every layout the device offers,
# and at every size, full-range colours in the right order.
bars_case() {  # NAME CAMERA
  session "$1" 120 --camera "$2" --threshold 0 --seconds 0.15
  if [ $rc -ne 0 ]; then
    if grep -q "cannot deliver BGR24" "$D/out"; then pass "$1 (refused: no conversion for it)"; else fail "$1" "exit status $rc"; fi
    return
  fi
  photo=$(ls "$D"/Fulgrenix/*.jpeg 2>/dev/null | tail -n 1)
  [ -n "$photo" ] || { fail "$1" "no photo"; return; }
  if "$BARS" "$photo" > "$D/bars"; then pass "$1 $(head -n 1 "$D/bars")"; else fail "$1" "$(cat "$D/bars")"; fi
}

started=$(date +%s)
vivid
# No text over the picture: at the smallest sizes it reaches the bars.
v4l2-ctl -d /dev/video0 -c osd_text_mode=2

session list 60 --list-cameras
if [ $rc -eq 0 ] && grep -q "^/dev/video0: vivid" "$D/out" && grep -q "YUYV" "$D/out" && grep -q "^    1920x1080 1 2 4 5" "$D/out"; then
  pass "list-cameras"
else fail "list-cameras" "exit $rc"; cat "$D/out"; fi

# Every pixel format the device offers, straight from the camera.
D=$(mktemp -d)
if timeout 300 "$B/tests/fulgrenix-camera-formats" /dev/video0 640x360 > "$D/out" 2>&1; then
  pass "formats: $(tail -n 1 "$D/out")"
else
  fail "formats" "$(tail -n 1 "$D/out")"
  grep -v "^PASS" "$D/out" | sed 's/^/    /'
fi
grep "^PASS" "$D/out" | sed 's/^/    /'

v4l2-ctl -d /dev/video0 --set-fmt-video=pixelformat=YUYV
for size in 320x180 640x360 1280x720 1920x1080; do
  bars_case "size $size" "v4l2:/dev/video0@$size"
done

# The start line names the camera, its size, format and rate.
mark "formats and sizes"
session "start line" 60 --camera v4l2:/dev/video0@640x360/5 --seconds 0
if grep -q "camera v4l2 /dev/video0 .*640x360 YUYV 5 fps" "$D/out"; then pass "start line"; else fail "start line" "not said"; fi

# A black picture smaller than the live view reads 0 %: nothing triggers at 1 %.
v4l2-ctl -d /dev/video0 -c test_pattern=5 -c osd_text_mode=2
session "smallest size black" 120 --camera v4l2:/dev/video0@320x180 --threshold 1 --seconds 0.5
if [ $rc -eq 0 ] && [ "$(field photos)" = 0 ] && [ "$(field frames)" -gt 0 ]; then pass "smallest size black reads 0 %"
else fail "smallest size black" "photos $(field photos), frames $(field frames)"; fi
v4l2-ctl -d /dev/video0 -c test_pattern=0

mark "start line, smallest size"
# Slow cameras slow the ticks and fail none: each tick waits for the next
# picture (on the virtual clock, five ticks), and on the real clock.
for fps in 1 5; do
  session "rate $fps virtual" 60 --camera "v4l2:/dev/video0@640x360/$fps" --seconds 0.2
  if [ $rc -eq 0 ] && [ "$(field errors)" = 0 ] && [ "$(field frames)" -ge 4 ]; then
    pass "rate $fps fps, virtual clock: $(field frames) frames, no error"
  else fail "rate $fps virtual" "exit $rc, frames $(field frames), errors $(field errors)"; fi
done
for fps in 1 5 30; do
  session "rate $fps" 30 --camera "v4l2:/dev/video0@640x360/$fps" --clock real --seconds 4
  if [ $rc -eq 0 ] && [ "$(field errors)" = 0 ] && [ "$(field frames)" -gt 0 ]; then
    pass "rate $fps fps: $(field frames) frames, no error"
  elif [ $rc -eq 124 ] || [ $rc -eq 137 ]; then fail "rate $fps" "the session ran past --seconds 4 and its bound of 30 s on the real clock"
  else fail "rate $fps" "exit $rc, errors $(field errors)"; fi
done

mark "rates"
# Half the buffers dropped: fewer pictures, still no failed tick.
v4l2-ctl -d /dev/video0 -c percentage_of_dropped_buffers=50
session "dropped buffers" 120 --camera v4l2:/dev/video0@640x360/30 --seconds 1
if [ $rc -eq 0 ] && [ "$(field errors)" = 0 ] && [ "$(field frames)" -gt 0 ]; then pass "dropped buffers 50 %"
else fail "dropped buffers" "exit $rc, errors $(field errors)"; fi
v4l2-ctl -d /dev/video0 -c percentage_of_dropped_buffers=0

# event NAME ALLOWED_ERRORS ACTION: ACTION runs a second after the session
# has the camera open, in a ten-second run on the real clock (24 ticks a
# second). The camera must deliver again afterwards: more than half the
# ticks fetched a frame, which a camera lost at the event cannot give, with
# at most ALLOWED_ERRORS reports.
event() {
  name=$1 allowed=$2 action=$3
  D=$(mktemp -d)
  timeout -k 5 60 "$S" --sound off --desktop "$D" --camera v4l2:/dev/video0@640x360/30 \
    --clock real --seconds 10 > "$D/out" 2>&1 &
  pid=$!
  i=0
  # The session is timeout's child: any process holding the device will do.
  until ls -l /proc/[0-9]*/fd 2>/dev/null | grep -q /dev/video0 || [ $i -ge 120 ]; do sleep 0.5; i=$((i + 1)); done
  sleep 1
  sh -c "$action" > /dev/null 2>&1
  wait $pid
  rc=$?
  # The session's exit status is 1 once an error box opened.
  if [ $rc -ne 0 ] && ! { [ $rc -eq 1 ] && [ "$(field errors)" -gt 0 ]; }; then fail "$name" "exit $rc"
  elif [ "$(field errors)" -gt "$allowed" ]; then fail "$name" "$(field errors) error reports"
  elif [ "$(field frames)" -lt 120 ]; then fail "$name" "only $(field frames) frames: the camera did not come back"
  else pass "$name: $(field errors) error reports, $(field frames) frames"; fi
}
event "flagged buffer" 0 "v4l2-ctl -d /dev/video0 -c inject_v4l2_buf_flag_error=1"
event "failed queue" 1 "v4l2-ctl -d /dev/video0 -c inject_vidioc_qbuf_error=1"
event "fatal streaming error" 2 "v4l2-ctl -d /dev/video0 -c inject_fatal_streaming_error=1"
# Unplugged and plugged back in: the device goes, the module is reloaded
# once the camera has let go of it, and the device comes back.
replug="v4l2-ctl -d /dev/video0 -c disconnect=1; i=0; until modprobe -r vivid || [ \$i -ge 50 ]; do sleep 0.1; i=\$((i + 1)); done; modprobe vivid n_devs=1 node_types=0x1 num_inputs=1 input_types=0x0"
event "unplugged and plugged back" 3 "$replug"

mark "dropped buffers, injected errors, unplugging"
# Failures at open are refused with the system's reason, exit status 2.
for c in "inject_vidioc_reqbufs_error:cannot set up capture buffers" "inject_vidioc_streamon_error:cannot start streaming"; do
  control=${c%%:*} said=${c#*:}
  vivid
  v4l2-ctl -d /dev/video0 -c "$control=1"
  session "$control" 60 --camera v4l2:/dev/video0 --seconds 0.5
  if [ $rc -eq 2 ] && grep -q "$said" "$D/out"; then pass "$control refused: $(grep -o "$said.*" "$D/out" | head -n 1)"
  else fail "$control" "exit $rc"; fi
done

# A multi-planar device, through libv4l2's plugin.
vivid multiplanar=2
bars_case "multi-planar" v4l2:/dev/video0
session "multi-planar list" 60 --list-cameras
if grep -q "multi-planar" "$D/out"; then pass "multi-planar listed"; else fail "multi-planar list" "not listed"; fi

echo "vivid cases took $(( $(date +%s) - started )) s"
echo "$passed passed, $failed failed"
[ $failed -eq 0 ]
