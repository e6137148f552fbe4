#!/usr/bin/env bash
# Builds Fulgrenix and runs its whole test suite, the end-to-end tests
# included. Installs what the build needs on a fresh Debian machine first
# (only the packages that are missing).
set -euo pipefail
cd "$(dirname "$0")"

scripts/install-deps.sh test

build_dir=${BUILD_DIR:-build}
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFULGRENIX_TESTS=ON -DFULGRENIX_BENCH=ON
cmake --build "$build_dir" -j "$(nproc)"
ctest --test-dir "$build_dir" --output-on-failure -j "$(nproc)"

# ---- The sanitizer build: the same suite built by clang under
# AddressSanitizer (leaks included) and UndefinedBehaviorSanitizer, where any
# report fails the run, then every fuzz target for a bounded time. Their
# output goes to logs, shown when something fails, so that CTest's summary
# above stays the run's last word on the tests.
asan_dir=${ASAN_BUILD_DIR:-build-asan}
fuzz_seconds=${FUZZ_SECONDS:-60}
logs="$asan_dir/logs"
export ASAN_OPTIONS=detect_leaks=1:halt_on_error=1
export LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1

echo "== sanitizer build in $asan_dir: clang, AddressSanitizer + UndefinedBehaviorSanitizer, no benchmarks"
CC=clang CXX=clang++ cmake -S . -B "$asan_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DFULGRENIX_SANITIZE=ON -DFULGRENIX_BENCH=OFF
cmake --build "$asan_dir" -j "$(nproc)"
mkdir -p "$logs"

echo "== sanitizer build: the whole test suite (log: $logs/tests.log)"
if ! ctest --test-dir "$asan_dir" --output-on-failure -j "$(nproc)" > "$logs/tests.log" 2>&1; then
  tail -n 200 "$logs/tests.log"
  echo "sanitizer build: the test suite FAILED (see above and $logs/tests.log)"
  exit 1
fi
echo "sanitizer build: $(grep -oE 'out of [0-9]+' "$logs/tests.log" | grep -oE '[0-9]+') tests ran with no failure and no sanitizer report"

# The fuzz targets write each input to a scratch file: memory is much faster.
fuzz_tmp=$(mktemp -d "$( [ -w /dev/shm ] && echo /dev/shm || echo "${TMPDIR:-/tmp}")/fulgrenix-fuzz-XXXXXX")
trap 'rm -rf "$fuzz_tmp"' EXIT
artifacts="$asan_dir/fuzz-artifacts"
mkdir -p "$artifacts"
for corpus in tests/fuzz/corpus/*/; do
  name=$(basename "$corpus")
  target="$asan_dir/tests/fuzz/fuzz_$name"
  log="$logs/fuzz_$name.log"
  mapfile -t regressions < <(find "tests/fuzz/regressions/$name" -type f ! -name '.*' 2>/dev/null | sort)
  echo "== fuzz $name: ${#regressions[@]} kept regressions, then ${fuzz_seconds} s from $corpus (log: $log)"
  : > "$log"
  if [ ${#regressions[@]} -gt 0 ] &&
     ! TMPDIR="$fuzz_tmp" "$target" -timeout=25 "${regressions[@]}" >> "$log" 2>&1; then
    tail -n 60 "$log"
    echo "fuzz $name: a kept regression FAILED again (see above)"
    exit 1
  fi
  work=$(mktemp -d "$fuzz_tmp/corpus-$name-XXXXXX")
  if ! TMPDIR="$fuzz_tmp" "$target" -max_total_time="$fuzz_seconds" -timeout=25 -rss_limit_mb=2048 \
       -print_final_stats=1 -artifact_prefix="$artifacts/$name-" "$work" "$corpus" >> "$log" 2>&1; then
    tail -n 60 "$log"
    echo "fuzz $name: FAILED; the input is kept in $artifacts/ (add it to tests/fuzz/regressions/$name/)"
    exit 1
  fi
  echo "fuzz $name: $(grep -oE 'number_of_executed_units: [0-9]+' "$log" | grep -oE '[0-9]+') runs, no crash, no sanitizer report, no hang"
done
