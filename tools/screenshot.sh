#!/usr/bin/env bash
# Takes the README's screenshot: the window with a decompiled fixture class, under Xvfb.
# Usage: tools/screenshot.sh [OUTPUT.png]   (builds into $VORLEK_BUILD_DIR, default build/)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${VORLEK_BUILD_DIR:-build}
out=${1:-resources/screenshot.png}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$(nproc)" --target vorlek vorlek_fixtures >/dev/null
class="$build/fixtures/g/gui/Linked.class"
# Without a window manager the 600x400 frame is centred on a screen of its own size.
xvfb-run -a -s "-screen 0 600x400x24" bash -c '
  "$1" "$2" & pid=$!
  sleep 4
  import -window root "$3"
  kill "$pid"
' _ "$build/vorlek" "$class" "$out.tmp.png"
convert "$out.tmp.png" -strip -colors 64 "PNG8:$out"
rm -f "$out.tmp.png"
echo "wrote $out"
