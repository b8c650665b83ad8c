#!/usr/bin/env bash
# Time and peak memory of `vorlek-cli export` on whole jars at -j 1, 2, 4, 8 and all cores,
# next to `unzip -p JAR` as the floor (reading and inflating every entry once), with each
# run's ratio to -j 1; a check that the outputs of every -j are byte-identical and that
# every non-class entry is copied unchanged; and the time of `vorlek-cli print` of one class.
# Usage: bench/export-jars.sh [BUILD_DIR] [JAR...]
#   default jars: guava and java.base (extracted from the installed JDK's java.base.jmod,
#   or from its lib/modules image) packed into a jar.
# Each figure is the best of RUNS runs (default 3); the load average is printed first,
# since the machine may be shared. THREAD_COUNTS="1 2 4" measures only those -j values.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
shift || true
jars=("$@")
runs=${RUNS:-3}
cli="$build/vorlek-cli"
threads=$(nproc)
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

java_base_jar() {
  local java_home jmod
  java_home=${JAVA_HOME:-$(dirname "$(dirname "$(readlink -f "$(command -v javac)")")")}
  mkdir -p "$out/java.base"
  jmod="$java_home/jmods/java.base.jmod"
  if [ -f "$jmod" ]; then
    (cd "$out/java.base" && jmod extract "$jmod" >/dev/null)
    mv "$out/java.base/classes" "$out/java.base.classes"
  else
    (cd "$out/java.base" && jimage extract --include 'regex:/java.base/.*' "$java_home/lib/modules")
    mv "$out/java.base/java.base" "$out/java.base.classes"
  fi
  rm -f "$out/java.base.classes/module-info.class"
  (cd "$out/java.base.classes" && jar --create --file "$out/java.base.jar" .)
  echo "$out/java.base.jar"
}

if [ ${#jars[@]} -eq 0 ]; then
  jars=(/usr/share/java/guava.jar "$(java_base_jar)")
fi

# Prints "seconds peak-KiB" of the best of $runs runs of one command under /usr/bin/time -v.
measure() {
  local best="" i s m
  for ((i = 0; i < runs; i++)); do
    /usr/bin/time -v "$@" 2>"$out/time" >/dev/null || [ $? -eq 3 ] || { cat "$out/time" >&2; return 1; }
    read -r s m < <(awk -F': ' '/Elapsed \(wall clock\)/ { n = split($2, t, ":"); s = 0; for (i = 1; i <= n; i++) s = s * 60 + t[i] }
              /Maximum resident set size/ { m = $2 }
              END { printf "%.3f %d\n", s, m }' "$out/time")
    if [ -z "$best" ] || [ "$(echo "$s < ${best% *}" | bc -l)" = 1 ]; then best="$s $m"; fi
  done
  echo "$best"
}

echo "cores: $threads, load average: $(cut -d' ' -f1-3 /proc/loadavg), best of $runs runs"
printf '%-16s %8s %-26s %9s %9s %10s\n' jar entries run seconds ratio peak-MiB
for jar in "${jars[@]}"; do
  name=$(basename "$jar")
  entries=$(unzip -Z1 "$jar" | wc -l)
  read -r s m < <(measure unzip -p "$jar")
  printf '%-16s %8s %-26s %9s %9s %10.1f\n' "$name" "$entries" "unzip -p (floor)" "$s" "" "$(echo "$m / 1024" | bc -l)"
  floor=$s
  base=""
  for j in ${THREAD_COUNTS:-1 2 4 8 $threads}; do
    read -r s m < <(measure "$cli" export -j "$j" "$jar" "$out/$name.$j.src.zip")
    [ -n "$base" ] || base=$s
    printf '%-16s %8s %-26s %9s %9.2f %10.1f\n' "$name" "$entries" "vorlek-cli export -j $j" "$s" \
      "$(echo "$s / $base" | bc -l)" "$(echo "$m / 1024" | bc -l)"
    cmp -s "$out/$name.1.src.zip" "$out/$name.$j.src.zip" || { echo "outputs differ between -j 1 and -j $j" >&2; exit 1; }
  done
  printf '%-16s %8s %-26s %9s %9.2f\n' "$name" "" "-j 1 / unzip -p" "" "$(echo "$base / $floor" | bc -l)"
  python3 - "$jar" "$out/$name.1.src.zip" <<'PY'
import sys, zipfile
src, dst = zipfile.ZipFile(sys.argv[1]), zipfile.ZipFile(sys.argv[2])
out = {i.filename: i for i in dst.infolist()}
checked = 0
for info in src.infolist():
    if info.filename.endswith(".class"):
        continue
    if info.filename not in out or src.read(info) != dst.read(out[info.filename]):
        sys.exit("entry %s differs in the output" % info.filename)
    checked += 1
print("  %d non-class entries byte-identical; outputs of every -j identical" % checked)
PY
done

# One class from a jar in a fresh process: start-up, the central directory, the class.
if [ -f /usr/share/java/guava.jar ]; then
  read -r s m < <(measure "$cli" print /usr/share/java/guava.jar com/google/common/collect/ImmutableSortedMap.class)
  printf '%-16s %8s %-26s %9s %9s %10.1f\n' guava.jar "" "print ImmutableSortedMap" "$s" "" "$(echo "$m / 1024" | bc -l)"
fi
