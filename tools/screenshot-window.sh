#!/usr/bin/env bash
# Takes the README's screenshots of the window in the light and the dark theme and of the Open
# Type dialog ranking its results, under Xvfb, driven by xdotool (apt-get install xdotool
# imagemagick libguava-java): Guava is opened, "ImSoMa" typed into Open Type and the first
# result opened, then scrolled by Page Down. The dark run forces GTK's dark Adwaita theme, as a dark desktop would.
# Usage: tools/screenshot-window.sh [OUTPUT_DIR]   (builds into $VORLEK_BUILD_DIR, default build/)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${VORLEK_BUILD_DIR:-build}
out=${1:-docs}
jar=/usr/share/java/guava.jar
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$(nproc)" --target vorlek >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# A link of its own gives the run a fresh configuration beside it; a private runtime folder
# keeps it from handing its file to a viewer that already runs.
ln -s "$(realpath "$build/vorlek")" "$work/vorlek"
shoot() { # theme, prefix of the pictures
  rm -f "$work/vorlek.cfg"
  mkdir -m 700 "$work/runtime-$2"
  XDG_RUNTIME_DIR="$work/runtime-$2" GTK_THEME="$1" xvfb-run -a -s "-screen 0 1000x640x24" bash -c '
    "$1" "$2" & pid=$!
    sleep 4
    xdotool mousemove 300 330 click 1
    sleep 1
    xdotool key ctrl+shift+t
    sleep 2
    xdotool type --delay 120 ImSoMa
    sleep 2
    import -window root "$3-open-type.png"
    xdotool key Return
    # The class is decompiled off the window thread: give a loaded machine time to finish it.
    sleep 15
    # The opened page has the focus: Page Down scrolls its source past the header, which
    # which the line placement spreads over the lines of the licence and comments in the source.
    xdotool key Next Next Next Next Next Next
    sleep 1
    import -window root "$3-window.png"
    kill "$pid"
    wait "$pid" || true
  ' _ "$work/vorlek" "$jar" "$work/$2"
}
shoot Adwaita light
shoot Adwaita:dark dark
convert "$work/light-open-type.png" -trim +repage -strip -colors 128 "PNG8:$out/open-type.png"
convert "$work/light-window.png" -trim +repage -strip -colors 128 "PNG8:$out/window-light.png"
convert "$work/dark-window.png" -trim +repage -strip -colors 128 "PNG8:$out/window-dark.png"
echo "wrote $out/open-type.png $out/window-light.png $out/window-dark.png"
