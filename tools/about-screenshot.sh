#!/usr/bin/env bash
# Takes the README's screenshot of the about box announcing a newer version, under Xvfb.
# Usage: tools/about-screenshot.sh [OUTPUT.png]   (builds into $VORLEK_BUILD_DIR, default build/)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${VORLEK_BUILD_DIR:-build}
out=${1:-resources/about.png}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$(nproc)" --target vorlek_gui_tests >/dev/null
# Without a window manager the dialog is centred on the screen with no frame of its own;
# the black screen around it is trimmed away.
xvfb-run -a -s "-screen 0 640x480x24" bash -c '
  VORLEK_SCREENSHOT_SECONDS=4 "$1" --gtest_filter=AboutScreenshot.Show >/dev/null 2>&1 & pid=$!
  sleep 3
  import -window root "$2"
  wait "$pid"
' _ "$build/tests/vorlek_gui_tests" "$out.tmp.png"
convert "$out.tmp.png" -trim +repage -strip -colors 64 "PNG8:$out"
rm -f "$out.tmp.png"
echo "wrote $out"
