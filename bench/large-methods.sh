#!/usr/bin/env bash
# Time and peak memory of `vorlek-cli print` on generated classes that grow one dimension of
# a method: the number of locals (one scope of int locals, and one block per local, each
# with and without debug information) and the number of anonymous classes a method creates.
# Each size is double the one before; the last column is the time's ratio to the size
# before, which stays near 2 while the work is linear in the size.
# Usage: bench/large-methods.sh [BUILD_DIR]
# Each figure is the best of RUNS runs (default 3); the sources are generated and compiled
# with javac here, so the first run takes a while.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
runs=${RUNS:-3}
cli="$build/vorlek-cli"
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"

# generate KIND N: the Java source of class KIND$N on standard output.
generate() {
  python3 - "$1" "$2" <<'PY'
import sys
kind, n = sys.argv[1], int(sys.argv[2])
name = "%s%d" % (kind, n)
out = ["public class %s {" % name]
if kind == "Locals":  # n int locals in one scope
    out.append("  static int m(int p) {")
    out += ["    int v%d = p + %d;" % (i, i % 100) for i in range(n)]
    out.append("    return v0 + v%d;" % (n - 1))
elif kind == "Blocks":  # n locals, one block each, sharing the slot
    out.append("  static void m(int p) {")
    out += ["    { int v%d = p; }" % i for i in range(n)]
else:  # n anonymous classes created in one method
    out.append("  static Object[] m(final int p) {")
    out.append("    Object[] all = new Object[%d];" % n)
    out += ["    all[%d] = new Runnable() { public void run() { System.out.println(p + %d); } };" % (i, i)
            for i in range(n)]
    out.append("    return all;")
out.append("  }")
out.append("}")
print("\n".join(out))
PY
}

best() { # best wall time and peak RSS (KiB) of RUNS runs of: vorlek-cli print FILE
  local file=$1 best_time="" best_rss=0
  for _ in $(seq "$runs"); do
    local line
    line=$( { /usr/bin/time -f "%e %M" "$cli" print "$file" > /dev/null; } 2>&1 | tail -1)
    local t=${line% *} rss=${line#* }
    if [ -z "$best_time" ] || awk "BEGIN{exit !($t < $best_time)}"; then best_time=$t; fi
    [ "$rss" -gt "$best_rss" ] && best_rss=$rss
  done
  echo "$best_time $best_rss"
}

printf '%-10s %-6s %7s %8s %9s %6s\n' kind debug size seconds "RSS MiB" ratio
run() { # KIND DEBUG SIZES...
  local kind=$1 debug=$2; shift 2
  local previous=""
  for n in "$@"; do
    local dir="$out/$kind$n-$debug"
    mkdir -p "$dir"
    generate "$kind" "$n" > "$dir/$kind$n.java"
    if ! javac -nowarn "-g${debug#g}" -d "$dir" "$dir/$kind$n.java" 2> "$dir/javac.log"; then
      echo "$kind $n: javac failed: $(head -1 "$dir/javac.log")"
      continue
    fi
    read -r t rss < <(best "$dir/$kind$n.class")
    local ratio="-"
    [ -n "$previous" ] && ratio=$(awk "BEGIN{printf \"%.2f\", ($previous > 0 ? $t / $previous : 0)}")
    printf '%-10s %-6s %7d %8s %9d %6s\n' "$kind" "$debug" "$n" "$t" $((rss / 1024)) "$ratio"
    previous=$t
  done
}
# javac's 64 KiB of code per method bounds the sizes: about 8,000 locals in one scope and
# 30,000 one-slot blocks.
run Locals g:none 1000 2000 4000 8000
run Locals g 1000 2000 4000 8000
run Blocks g:none 3750 7500 15000 30000
run Blocks g 3750 7500 15000 30000
run Anonymous g 400 800 1600 3200
