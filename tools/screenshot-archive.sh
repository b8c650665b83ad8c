#!/usr/bin/env bash
# Takes the screenshots of an archive page: the tree of a sample archive beside an open class,
# then beside an XML entry, under Xvfb, driven by xdotool (apt-get install xdotool imagemagick).
# Usage: tools/screenshot-archive.sh [OUTPUT_DIR]   (builds into $VORLEK_BUILD_DIR, default build/)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${VORLEK_BUILD_DIR:-build}
out=${1:-docs}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$(nproc)" --target vorlek vorlek_fixtures >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/root/META-INF" "$work/root/config"
cp -r "$build/fixtures/g/gui" "$build/fixtures/g/fixtures" "$work/root/"
printf 'Manifest-Version: 1.0\nMain-Class: gui.Linked\n' >"$work/manifest.txt"
printf '# sample\nname=value\n' >"$work/root/config/app.properties"
printf '<config><item key="a">1</item></config>\n' >"$work/root/config/layout.xml"
(cd "$work/root" && jar cfm "$work/sample.jar" "$work/manifest.txt" gui fixtures config)
# Without a window manager the 600x400 frame is centred on a screen of its own size.
xvfb-run -a -s "-screen 0 600x400x24" bash -c '
  "$1" "$2" & pid=$!
  sleep 4
  # Into the tree: its first rows are config, fixtures, gui, META-INF.
  xdotool mousemove 60 110 click 1
  sleep 1
  xdotool key Home Down Down Right Down Down Down
  sleep 3
  import -window root "$3/class.png"
  xdotool key Home Down Right Down Down
  sleep 2
  import -window root "$3/xml.png"
  kill "$pid"
' _ "$build/vorlek" "$work/sample.jar" "$work"
convert "$work/class.png" -strip -colors 64 "PNG8:$out/archive-page.png"
convert "$work/xml.png" -strip -colors 64 "PNG8:$out/archive-xml-page.png"
echo "wrote $out/archive-page.png $out/archive-xml-page.png"
