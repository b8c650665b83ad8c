#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a bounded time (seconds per
# target, default 60) on a seed corpus made from the compiled fixtures.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
if ! command -v clang++ >/dev/null; then
  echo "fuzz: clang++ not found, skipped"
  exit 0
fi
if [ ! -f tests/fuzz/CMakeLists.txt ]; then
  echo "fuzz: no fuzz targets yet"
  exit 0
fi
build=${VORLEK_FUZZ_BUILD_DIR:-build-fuzz}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DVORLEK_FUZZ=ON -DVORLEK_GUI=OFF -DVORLEK_TESTS=ON
cmake --build "$build" -j "$(nproc)"
for target in "$build"/tests/fuzz/fuzz_*; do
  [ -x "$target" ] || continue
  name=$(basename "$target")
  corpus="$build/corpus/$name"
  mkdir -p "$corpus"
  find "$build/fixtures" -name '*.class' -exec cp -n {} "$corpus/" \; 2>/dev/null || true
  echo "fuzz: $name for ${seconds}s"
  "$target" -max_total_time="$seconds" -max_len=65536 -rss_limit_mb=2048 -timeout=10 "$corpus" 2>&1 | tail -5
  test "${PIPESTATUS[0]}" -eq 0
done
