#!/usr/bin/env bash
# Builds the core tests with AddressSanitizer and UndefinedBehaviorSanitizer and runs them
# within a time bound (seconds, default 1200).
set -euo pipefail
cd "$(dirname "$0")/.."
limit=${1:-1200}
build=${VORLEK_ASAN_BUILD_DIR:-build-asan}
jobs=$(nproc)
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVORLEK_SANITIZE=ON -DVORLEK_GUI=OFF -DVORLEK_WERROR=ON
cmake --build "$build" -j "$jobs" --target vorlek_tests
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
timeout "$limit" "$build/tests/vorlek_tests" --gtest_brief=1
