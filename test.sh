#!/usr/bin/env bash
# Builds Fulgrenix and runs its whole test suite, the end-to-end tests
# included. Installs what the build needs on a fresh Debian machine first
# (only the packages that are missing).
#
# The run is a list of stages. Every stage runs, whatever became of the
# ones before it, and the run ends with one summary of them all; the exit
# status is non-zero when any stage failed. Adding a stage is one line:
#
#   stage "what it checks" command args...
#
# Settings: BUILD_DIR (build), ASAN_BUILD_DIR (build-asan), FUZZ_SECONDS
# (60 per fuzz target), SANITIZE=0 to leave the sanitizer build and the
# fuzzing out of a quick try, FRESH_ROOT=0 to leave out the fresh Debian
# root (some minutes, and Debian's package servers).
set -uo pipefail
cd "$(dirname "$0")"

summary=()
passes=0
failures=0

# stage NAME COMMAND...: runs COMMAND and notes how it went under NAME;
# exit status 77 means the stage cannot run on this machine.
stage() {
  local name=$1
  shift
  local began=$SECONDS
  echo
  echo "==== $name"
  "$@"
  local status=$?
  if [ "$status" -eq 0 ]; then
    summary+=("passed   $name ($((SECONDS - began)) s)")
    passes=$((passes + 1))
  elif [ "$status" -eq 77 ]; then
    # 77: the stage cannot run on this machine at all, and said why.
    summary+=("skipped  $name (cannot run here; see above)")
  else
    summary+=("FAILED   $name ($((SECONDS - began)) s)")
    failures=$((failures + 1))
  fi
}

# skip NAME WHY: a stage left out on purpose, shown in the summary.
skip() {
  summary+=("skipped  $1 ($2)")
}

# quietly LOG COMMAND...: keeps a long output in LOG and shows its tail
# only when COMMAND fails, so the summary stays the run's last word.
quietly() {
  local log=$1
  shift
  mkdir -p "$(dirname "$log")"
  if "$@" > "$log" 2>&1; then
    return 0
  fi
  tail -n 200 "$log"
  echo "(whole output in $log)"
  return 1
}

build_dir=${BUILD_DIR:-build}
asan_dir=${ASAN_BUILD_DIR:-build-asan}
fuzz_seconds=${FUZZ_SECONDS:-60}
jobs=$(nproc)

build() {
  cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFULGRENIX_TESTS=ON -DFULGRENIX_BENCH=ON \
    -DFULGRENIX_WERROR=ON &&
    cmake --build "$build_dir" -j "$jobs"
}

sanitizer_build() {
  CC=clang CXX=clang++ cmake -S . -B "$asan_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DFULGRENIX_SANITIZE=ON -DFULGRENIX_BENCH=OFF &&
    cmake --build "$asan_dir" -j "$jobs"
}

# Every fuzz target of tests/fuzz: first the inputs that once broke it,
# kept in tests/fuzz/regressions/NAME/, then a bounded time from its seed
# corpus. An input that breaks it is left in $asan_dir/fuzz-artifacts/.
fuzz() {
  local name=$1
  local target="$asan_dir/tests/fuzz/fuzz_$name"
  local log="$asan_dir/logs/fuzz_$name.log"
  local regressions
  mapfile -t regressions < <(find "tests/fuzz/regressions/$name" -type f ! -name '.*' 2>/dev/null | sort)
  echo "${#regressions[@]} kept regressions, then ${fuzz_seconds} s from tests/fuzz/corpus/$name (log: $log)"
  mkdir -p "$asan_dir/logs" "$artifacts"
  : > "$log"
  if [ ${#regressions[@]} -gt 0 ] &&
    ! TMPDIR="$fuzz_tmp" "$target" -timeout=25 "${regressions[@]}" >> "$log" 2>&1; then
    tail -n 60 "$log"
    echo "a kept regression FAILED again (see above)"
    return 1
  fi
  local work
  work=$(mktemp -d "$fuzz_tmp/corpus-$name-XXXXXX")
  if ! TMPDIR="$fuzz_tmp" "$target" -max_total_time="$fuzz_seconds" -timeout=25 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$artifacts/$name-" "$work" "tests/fuzz/corpus/$name" >> "$log" 2>&1; then
    tail -n 60 "$log"
    echo "FAILED; the input is kept in $artifacts/ (add it to tests/fuzz/regressions/$name/)"
    return 1
  fi
  echo "$(grep -oE 'number_of_executed_units: [0-9]+' "$log" | grep -oE '[0-9]+') runs, no crash, no sanitizer report, no hang"
}

stage "packages" scripts/install-deps.sh test
stage "build" build
# The code's layout, as .clang-format has it.
stage "format" scripts/check_format.sh
stage "unit tests" ctest --test-dir "$build_dir" --output-on-failure -j "$jobs" -LE e2e
# One at a time: several X servers, window managers and a compositor side by
# side on two cores made windows late beyond any fair bound.
stage "end-to-end tests" ctest --test-dir "$build_dir" --output-on-failure -j 1 -L e2e
# A newcomer's first hour on a bare Debian 12 made by mmdebstrap: ./run.sh
# as a user without sudo and as root, then every command the README names
# after it, and a second build whose package must be the same bytes.
if [ "${FRESH_ROOT:-1}" = 0 ]; then
  skip "fresh Debian 12 root" "FRESH_ROOT=0"
else
  stage "fresh Debian 12 root: ./run.sh and the README's commands" tests/fresh_root/fresh_root_test.sh
fi
# The V4L2 camera against the kernel's own virtual webcam (vivid), in a
# small virtual machine booting Debian's kernel (tests/vm/README.md).
stage "webcam against vivid, in a virtual machine" tests/vm/vivid_test.sh "$build_dir"
# Power cut at random moments while photos and a scan are written on a disk
# of that virtual machine: every file under its name whole, in every round.
stage "power cuts while writing, in a virtual machine" tests/vm/power_cut_test.sh "$build_dir"

# The same suite built by clang under AddressSanitizer (leaks included) and
# UndefinedBehaviorSanitizer, where any report fails the run, then every
# fuzz target for a bounded time.
if [ "${SANITIZE:-1}" = 0 ]; then
  skip "sanitizer build and suite" "SANITIZE=0"
  skip "fuzz targets" "SANITIZE=0"
else
  export ASAN_OPTIONS=detect_leaks=1:halt_on_error=1
  export LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp
  export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
  stage "sanitizer build" quietly "$asan_dir/logs/build.log" sanitizer_build
  stage "sanitizer suite" quietly "$asan_dir/logs/tests.log" \
    ctest --test-dir "$asan_dir" --output-on-failure -j "$jobs"

  # The fuzz targets write each input to a scratch file: memory is faster.
  fuzz_tmp=$(mktemp -d "$( [ -w /dev/shm ] && echo /dev/shm || echo "${TMPDIR:-/tmp}")/fulgrenix-fuzz-XXXXXX")
  trap 'rm -rf "$fuzz_tmp"' EXIT
  artifacts="$asan_dir/fuzz-artifacts"
  for corpus in tests/fuzz/corpus/*/; do
    stage "fuzz $(basename "$corpus")" fuzz "$(basename "$corpus")"
  done
fi

echo
echo "==== summary"
printf '%s\n' "${summary[@]}"
echo "stages: $passes passed, $failures failed"
[ "$failures" -eq 0 ]
