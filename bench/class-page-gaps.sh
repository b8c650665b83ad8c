#!/usr/bin/env bash
# The window's longest event while it shows the two largest inputs of bench/large-methods.sh
# (a method declaring 60,000 locals, about a megabyte of source, and a method creating 3,200
# anonymous classes): build/bench/ClassPageGaps under Xvfb opens each, waits until the page
# holds the whole source, idles 1.5 s and scrolls to the end, with a 10 ms timer ticking.
# Usage: bench/class-page-gaps.sh [BUILD_DIR]   (RUNS=N repeats the measurement, default 3)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
runs=${RUNS:-3}
inputs=$(mktemp -d)
trap 'rm -rf "$inputs"' EXIT
# Each in a folder of its own: the window lists the folder of a class it opens, and the
# 3,200 member classes would make that listing part of the other class's figures.
bench/large-methods.sh --inputs "$inputs/anonymous" > /dev/null
bench/large-methods.sh --inputs "$inputs/declared" > /dev/null
rm "$inputs"/declared/Anonymous*
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
for run in $(seq "$runs"); do
  echo "run $run"
  HOME="$inputs" xvfb-run -a -s "-screen 0 1280x1024x24" "$build/bench/ClassPageGaps" \
    "$inputs/declared/Declared60000.class" "$inputs/anonymous/Anonymous3200.class"
done
