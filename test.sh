#!/usr/bin/env bash
# Builds Fulgrenix and runs its whole test suite, the end-to-end tests
# included. Installs what the build needs on a fresh Debian machine first
# (only the packages that are missing).
set -euo pipefail
cd "$(dirname "$0")"

scripts/install-deps.sh

build_dir=${BUILD_DIR:-build}
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build_dir" -j "$(nproc)"
ctest --test-dir "$build_dir" --output-on-failure -j "$(nproc)"
