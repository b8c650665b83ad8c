#!/usr/bin/env bash
# Builds vorlek-cli with AddressSanitizer and UndefinedBehaviorSanitizer and runs it over
# seeded mutations of the compiled fixtures (class files with print, jars with export) for a
# bounded time (seconds of mutation runs, default 150). Fails on any sanitizer report, crash,
# run over 10 s or over 2 GiB. Findings are kept in $build/mutation-findings.
set -euo pipefail
cd "$(dirname "$0")/.."
budget=${1:-150}
build=${VORLEK_ASAN_BUILD_DIR:-build-asan}
jobs=$(nproc)
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVORLEK_SANITIZE=ON -DVORLEK_GUI=OFF -DVORLEK_WERROR=ON
cmake --build "$build" -j "$jobs" --target vorlek-cli vorlek_fixtures
rm -rf "$build/mutation-findings"
python3 tools/mutate.py --cli "$build/vorlek-cli" \
  --seeds "$build/fixtures/g" "$build/fixtures/gnone" "$build/fixtures/r8" \
  --classes 6000 --jars 600 --jobs 4 --seed "${VORLEK_MUTATION_SEED:-1}" --budget "$budget" \
  --keep "$build/mutation-findings"
