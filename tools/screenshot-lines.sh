#!/usr/bin/env bash
# Takes the README's picture of an aligned page: the source page of a fixture class with the
# editor's own line numbers shown beside the margin's labels, under Xvfb.
# Usage: tools/screenshot-lines.sh [OUTPUT.png]   (builds into $VORLEK_BUILD_DIR, default build/)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${VORLEK_BUILD_DIR:-build}
out=${1:-docs/aligned-page.png}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j 8 --target vorlek_gui_tests vorlek_fixtures >/dev/null
# The page test shows the editor's numbers and holds the window for 6 s when asked to.
xvfb-run -a -s "-screen 0 640x520x24" bash -c '
  VORLEK_LINES_SCREENSHOT=6000 "$1" --gtest_filter=AlignedPageTest.EveryLabelIsTheEditorsOwnLineNumber >/dev/null & pid=$!
  sleep 4
  import -window root "$2"
  wait "$pid"
' _ "$build/tests/vorlek_gui_tests" "$out.tmp.png"
convert "$out.tmp.png" -strip -colors 64 "PNG8:$out"
rm -f "$out.tmp.png"
echo "wrote $out"
