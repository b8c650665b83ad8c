#!/usr/bin/env bash
# Time and peak memory of `vorlek-cli print` on generated classes that grow one dimension of
# a method: the number of locals (one scope of int locals, and one block per local, each
# with and without debug information; up to 60,000 locals declared in an assembled
# local-variable table), the number of blocks whose locals only their uses type (a list
# made as one of two classes, a char; without tables, up to about 20,000 instructions) and
# the number of anonymous classes a method creates.
# Each size is double the one before; the last column is the time's ratio to the size
# before, which stays near 2 while the work is linear in the size.
# Usage: bench/large-methods.sh [BUILD_DIR]   or   bench/large-methods.sh --inputs DIR
# Each figure is the best of RUNS runs (default 3); the sources are generated and compiled
# with javac here, so the first run takes a while.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
[ "$build" = --inputs ] && build=build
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
elif kind == "Typed":  # n blocks of about 24 instructions whose slots hold several types
    out.append("  static String m(int p, String s) {")
    out.append("    StringBuilder sb = new StringBuilder();")
    out += ["    { java.util.List<String> l; if (p > %d) l = new java.util.ArrayList<>(); "
            "else l = new java.util.LinkedList<>(); l.add(s); char c = s.charAt(%d); sb.append(c); }"
            % (i % 100, i % 3) for i in range(n)]
    out.append("    return sb.toString();")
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

# assemble N: the bytes of class Declared$N, written to Declared$N.class in the current folder.
# Its method declares N int locals in its local-variable table, one slot each (javac's 64 KiB
# of code per method cannot store that many: this table is written directly).
assemble() {
  python3 - "$1" <<'PY'
import struct, sys
n = int(sys.argv[1])
name = "Declared%d" % n
u2 = lambda v: struct.pack(">H", v)
u4 = lambda v: struct.pack(">I", v)
pool = []
def utf8(text):
    data = text.encode()
    pool.append(b"\x01" + u2(len(data)) + data)
    return len(pool)
def klass(text):
    index = utf8(text)
    pool.append(b"\x07" + u2(index))
    return len(pool)
this, base = klass(name), klass("java/lang/Object")
method, descriptor, code_name, table_name, int_type, p = (
    utf8(t) for t in ("m", "(I)I", "Code", "LocalVariableTable", "I", "p"))
names = [utf8("v%d" % k) for k in range(n)]
code = bytes([0x1A, 0x3C, 0x1B, 0xAC])  # iload_0; istore_1; iload_1; ireturn
rows = [u2(0) + u2(len(code)) + u2(p) + u2(int_type) + u2(0)]
rows += [u2(2) + u2(len(code) - 2) + u2(names[k]) + u2(int_type) + u2(1 + k) for k in range(n)]
table = u2(table_name) + u4(2 + 10 * len(rows)) + u2(len(rows)) + b"".join(rows)
body = u2(n + 1) + u2(n + 1) + u4(len(code)) + code + u2(0) + u2(1) + table
member = u2(0x0009) + u2(method) + u2(descriptor) + u2(1) + u2(code_name) + u4(len(body)) + body
data = (u4(0xCAFEBABE) + u2(0) + u2(52) + u2(len(pool) + 1) + b"".join(pool) + u2(0x21) + u2(this) +
        u2(base) + u2(0) + u2(0) + u2(1) + member + u2(0))
open(name + ".class", "wb").write(data)
PY
}

# --inputs DIR: only writes the largest two inputs into DIR (Declared60000.class and the
# classes of Anonymous3200.java, compiled with -g), for bench/class-page-gaps.sh.
if [ "${1:-}" = --inputs ]; then
  mkdir -p "$2"
  (cd "$2" && assemble 60000)
  generate Anonymous 3200 > "$2/Anonymous3200.java"
  javac -nowarn -g -d "$2" "$2/Anonymous3200.java"
  exit 0
fi

printf '%-10s %-6s %7s %8s %9s %6s\n' kind debug size seconds "RSS MiB" ratio
run() { # KIND DEBUG SIZES...
  local kind=$1 debug=$2; shift 2
  local previous=""
  for n in "$@"; do
    local dir="$out/$kind$n-$debug"
    mkdir -p "$dir"
    if [ "$kind" = Declared ]; then
      (cd "$dir" && assemble "$n")
    elif ! generate "$kind" "$n" > "$dir/$kind$n.java" || ! javac -nowarn "-g${debug#g}" -d "$dir" "$dir/$kind$n.java" 2> "$dir/javac.log"; then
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
run Typed g:none 105 210 420 840
run Anonymous g 400 800 1600 3200
run Declared g 7500 15000 30000 60000
