#!/usr/bin/env bash
# Takes the screenshots of a log page: a pasted stack trace whose frames of an open class are
# links, and the find panel searching that page, under Xvfb, driven by xdotool and xclip
# (apt-get install xdotool xclip imagemagick).
# Usage: tools/screenshot-log.sh [OUTPUT_DIR]   (builds into $VORLEK_BUILD_DIR, default build/)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${VORLEK_BUILD_DIR:-build}
out=${1:-docs}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$(nproc)" --target vorlek vorlek_fixtures >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cat >"$work/trace.log" <<'TRACE'
Exception in thread "main" java.lang.IllegalStateException: count overflow
	at logs.Thrower.fail(Thrower.java:9)
	at logs.Thrower$Task.run(Thrower.java:17)
	at java.lang.Thread.run(Thread.java:833)
Caused by: java.lang.ArithmeticException: integer overflow
	at java.lang.Math.addExact(Native Method)
    at logs.Thrower.fail(Thrower.java:8)
	... 2 more
TRACE
# Without a window manager the 600x400 frame is centred on a screen of its own size.
xvfb-run -a -s "-screen 0 600x400x24" bash -c '
  "$1" "$2" & pid=$!
  sleep 4
  xclip -selection clipboard -i "$3/trace.log"
  # Edit > Paste Log: the editor would take Ctrl+V for itself.
  xdotool mousemove 60 12 click 1
  sleep 1
  xdotool key Down Down Return
  sleep 2
  # A frame of the open class: the class page opens at the labelled line; back to the log.
  xdotool mousemove 120 122 click 1
  sleep 2
  xdotool mousemove 200 82 click 1
  # Away from the tab, whose tooltip would cover the log.
  xdotool mousemove 400 320
  sleep 2
  import -window root "$3/log.png"
  xdotool key ctrl+f
  sleep 1
  xdotool type --delay 80 "java.lang"
  xdotool key Return
  sleep 2
  import -window root "$3/find.png"
  kill "$pid"
' _ "$build/vorlek" "$build/fixtures/g/logs/Thrower.class" "$work"
convert "$work/log.png" -strip -colors 64 "PNG8:$out/log-page.png"
convert "$work/find.png" -strip -colors 64 "PNG8:$out/find-panel.png"
echo "wrote $out/log-page.png $out/find-panel.png"
