#!/usr/bin/env bash
# Builds everything and runs every test suite (core and GUI under Xvfb).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${VORLEK_BUILD_DIR:-build}
jobs=$(nproc)
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORLEK_WERROR=ON
cmake --build "$build" -j "$jobs"
ctest --test-dir "$build" --output-on-failure -j "$jobs" --timeout 900
