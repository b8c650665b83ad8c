#!/usr/bin/env bash
# Builds the program (GUI and command line) into build/.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${VORLEK_BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" -j "$(nproc)"
