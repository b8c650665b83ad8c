#!/usr/bin/env bash
# Takes the screenshots of the search features on an archive of the search fixtures, under
# Xvfb, driven by xdotool (apt-get install xdotool imagemagick): the search dialog's results,
# the usages of a method called through a subclass, and the byte code view beside the source.
# Usage: tools/screenshot-search.sh [OUTPUT_DIR]   (builds into $VORLEK_BUILD_DIR, default build/)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${VORLEK_BUILD_DIR:-build}
out=${1:-docs}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$(nproc)" --target vorlek vorlek_fixtures >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
jar cf "$work/shapes.jar" -C "$build/fixtures/g" search
# A fresh configuration, so that the window opens at its default size on this screen.
export XDG_CONFIG_HOME="$work/config"
xvfb-run -a -s "-screen 0 1280x900x24" bash -c '
  "$1" "$2" & pid=$!
  sleep 4
  xdotool mousemove 640 450 click 1
  sleep 1
  # Search, Ctrl+Shift+F: method, field and type names containing "describe".
  xdotool key ctrl+shift+f
  sleep 1
  xdotool type --delay 40 "describe"
  xdotool key Return
  sleep 2
  # No window manager: the dialog is moved down by hand, so that the page shows above it.
  xdotool search --name "^Search$" windowmove 420 470
  sleep 1
  import -window root "$3/search.png"
  xdotool key Escape
  sleep 1
  # Open Drawing, put the caret into "area" of square.area() and find its usages (Alt+F7).
  xdotool key ctrl+shift+t
  sleep 1
  xdotool type --delay 40 "Drawing"
  xdotool key Return
  sleep 2
  # A click into "area" of square.area() (where the default layout shows it on this screen).
  xdotool mousemove 740 479 click 1
  sleep 1
  xdotool key alt+F7
  sleep 2
  import -window root "$3/usages.png"
  xdotool key Escape
  sleep 1
  # View, Byte Code; then the caret on the line of shape.area().
  xdotool key alt+v
  sleep 1
  xdotool key b
  sleep 2
  # A click on the line of shape.area(), in the source half that the view left.
  xdotool mousemove 560 509 click 1
  sleep 2
  import -window root "$3/bytecode.png"
  kill "$pid"
' _ "$build/vorlek" "$work/shapes.jar" "$work"
convert "$work/search.png" -strip -colors 64 "PNG8:$out/search-results.png"
convert "$work/usages.png" -strip -colors 64 "PNG8:$out/search-usages.png"
convert "$work/bytecode.png" -strip -colors 64 "PNG8:$out/byte-code-view.png"
echo "wrote $out/search-results.png $out/search-usages.png $out/byte-code-view.png"
