#!/usr/bin/env bash
# Run as root inside a fresh Debian root holding the sources in /src, a
# user "newcomer" without sudo, and a filmed storm in /tmp/storm.mp4: the
# README's first hour, step by step. One line per check, PASS or FAIL;
# exits 1 when one failed.
set -uo pipefail
cd /src
failed=0
log=/tmp/fresh-root-logs
mkdir -p "$log"
# check NAME STATUS [LOG]: notes a check; a failure shows the end of LOG.
check() {
  if [ "$2" = 0 ]; then
    echo "PASS $1"
  else
    echo "FAIL $1"
    [ -n "${3:-}" ] && tail -n 40 "$3" | sed 's/^/    /'
    failed=1
  fi
}
# status COMMAND...: 0 when COMMAND succeeds, else 1, as a word.
status() { if "$@"; then echo 0; else echo 1; fi; }

# 1. A user without sudo, nothing installed yet: one line, naming root and
# the exact command.
runuser -u newcomer -- /src/run.sh > "$log/user.out" 2>&1
user_status=$?
apt_line=$(sed -n 's/.*as root, run: //p' "$log/user.out")
ok_user=1
if [ "$user_status" -ne 0 ] && [ "$(wc -l < "$log/user.out")" -eq 1 ] && grep -q "needs root" "$log/user.out" &&
   [[ "$apt_line" == "apt-get update && apt-get install "*"--no-install-recommends "*cmake* ]]; then
  ok_user=0
fi
check "./run.sh as a user without sudo says in one line that root is needed" $ok_user "$log/user.out"
echo "    $(cat "$log/user.out")"

# 2. That line, as root, installs everything: ./run.sh then has nothing
# left to install.
# What the packages take: this root's own files, the sources and the
# downloaded archives left out.
used() { du -smx --exclude=/src --exclude=/var/cache/apt / 2>/dev/null | cut -f1; }
began=$SECONDS
before=$(used)
DEBIAN_FRONTEND=noninteractive sh -c "$apt_line" > "$log/apt.out" 2>&1
check "the printed apt-get line, run as root" $? "$log/apt.out"
echo "    packages: $(($(used) - before)) MB installed, $(du -sm /var/cache/apt/archives | cut -f1) MB downloaded," \
  "in $((SECONDS - began)) s"

# 3. ./run.sh as root: builds, then the scripted storm (no display here).
began=$SECONDS
./run.sh > "$log/run.out" 2>&1
run_status=$?
ok_run=1
if [ "$run_status" -eq 0 ] && ! grep -q "^installing:" "$log/run.out" && grep -q "^errors: 0$" "$log/run.out" &&
   grep -qE "^photos: [1-9]" "$log/run.out"; then ok_run=0; fi
check "./run.sh builds and runs the storm (installing nothing more)" $ok_run "$log/run.out"
echo "    ./run.sh: $((SECONDS - began)) s"
sed -n '/^frames:/,/^folder:/p' "$log/run.out" | sed 's/^/    /'

# 4. What the README names after ./run.sh, in its order.
./build/fulgrenix-session --list-cameras > "$log/list.out" 2>&1
check "./build/fulgrenix-session --list-cameras" $? "$log/list.out"

./build/fulgrenix-scan /tmp/storm.mp4 > "$log/scan.out" 2>&1
scan_status=$?
ok_scan=1
if [ "$scan_status" -eq 0 ] && [ -s /tmp/storm-lightning/report.csv ] && [ -s /tmp/storm-lightning/levels.png ] &&
   ls /tmp/storm-lightning/storm-*.jpeg > /dev/null 2>&1; then ok_scan=0; fi
check "./build/fulgrenix-scan storm.mp4 finds the flash" $ok_scan "$log/scan.out"

mkdir -p /tmp/session
(cd /tmp/session && /src/build/fulgrenix-session --camera storm --threshold 55 --seconds 30 \
  --screenshot window.png --wav beeps.wav) > "$log/session.out" 2>&1
session_status=$?
check "./build/fulgrenix-session --camera storm ... --screenshot window.png --wav beeps.wav" \
  "$(status test "$session_status" -eq 0 -a -s /tmp/session/window.png -a -s /tmp/session/beeps.wav)" "$log/session.out"

cmake --install build --prefix /tmp/prefix > "$log/install.out" 2>&1 &&
  /tmp/prefix/bin/fulgrenix-scan --version >> "$log/install.out" 2>&1 &&
  [ -f /tmp/prefix/share/man/man1/fulgrenix-scan.1.gz ]
check "cmake --install build --prefix DIR" $? "$log/install.out"

(cd build && cpack -G DEB) > "$log/cpack.out" 2>&1
deb=$(ls build/fulgrenix_*_amd64.deb 2>/dev/null | head -n 1)
check "cd build && cpack -G DEB" "$(status test -n "$deb")" "$log/cpack.out"

# 5. The package installs, runs and purges without a trace.
if [ -n "$deb" ]; then
  dpkg-deb -c "$deb" | awk '{print $NF}' | sed 's|^\./|/|' | grep -v '/$' > "$log/files"
  apt-get install -y -qq "./$deb" > "$log/apt-deb.out" 2>&1 &&
    fulgrenix --version >> "$log/apt-deb.out" && fulgrenix-scan --version >> "$log/apt-deb.out" &&
    fulgrenix-session --camera storm --seconds 1 --threshold 0 --desktop /tmp/packaged >> "$log/apt-deb.out" 2>&1
  check "apt install ./$(basename "$deb"), and the programs run" $? "$log/apt-deb.out"
  apt-get purge -y -qq fulgrenix > "$log/purge.out" 2>&1
  left=$(while read -r f; do [ -e "$f" ] && echo "$f"; done < "$log/files")
  [ -n "$left" ] && echo "left: $left" >> "$log/purge.out"
  check "apt-get purge fulgrenix leaves none of its files" "$(status test -z "$left")" "$log/purge.out"
fi

# 6. A second build, in another folder, makes the same package.
began=$SECONDS
BUILD_DIR=build-again ./run.sh > "$log/again.out" 2>&1 && (cd build-again && cpack -G DEB) >> "$log/again.out" 2>&1
again=$(ls build-again/fulgrenix_*_amd64.deb 2>/dev/null | head -n 1)
same=1
[ -n "$deb" ] && [ -n "$again" ] && cmp "$deb" "$again" >> "$log/again.out" 2>&1 && same=0
check "a second build in another folder makes the same .deb, byte for byte" $same "$log/again.out"
echo "    second build and package: $((SECONDS - began)) s"
exit $failed
