#!/usr/bin/env bash
# Differential round trip of generated programs (tools/roundtrip/gen.py) and of the programs in
# the given folders: each is compiled by javac and ecj in several configurations, decompiled by
# vorlek-cli, compiled again and run; the outputs are compared. The last line sums it up:
#   roundtrip: N programs x C configurations, R recompile, S same output, W silently wrong
# Fails when a program is silently wrong (or, with --strict, when any run differs).
#
# Usage: tools/roundtrip.sh [--seeds A..B] [--programs DIR] [-j N] [--keep DIR] [--strict]
#                           [--only j8g,j8n,j17g,j17n,e8,e13] [--cli build/vorlek-cli]
# A failing program is shrunk with tools/roundtrip/minimise.py PROGRAM.java --config CFG.
# Needs python3, javac, java and ecj.
set -euo pipefail
cd "$(dirname "$0")/.."
exec python3 tools/roundtrip/harness.py "$@"
