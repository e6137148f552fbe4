#!/usr/bin/env bash
# The camera against the kernel's virtual webcam: boots the virtual machine
# once and runs every vivid case in it against the built programs.
#   tests/vm/vivid_test.sh [BUILD_DIR]      (default build)
# Exit 77, with a line saying why, where QEMU cannot run at all.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-build}" && pwd)
for f in "$build/fulgrenix-session" "$build/tests/fulgrenix-colour-bars"; do
  [ -x "$f" ] || { echo "vivid: $f is not built" >&2; exit 2; }
done
start=$(date +%s)
"$here/run-in-vm.sh" --timeout 1500 -- sh "$here/vivid_cases.sh" "$build"
status=$?
echo "vivid stage: $(( $(date +%s) - start )) s in all, boot included"
exit $status
