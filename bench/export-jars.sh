#!/usr/bin/env bash
# Time and peak memory of `vorlek-cli export` on whole jars, next to `unzip -p JAR` as the
# floor (reading and inflating every entry once), and a check that every non-class entry of
# each output is byte-identical to the input's.
# Usage: bench/export-jars.sh [BUILD_DIR] [JAR...]   (default: build, guava, commons-lang3, commons-io)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
shift || true
jars=("$@")
if [ ${#jars[@]} -eq 0 ]; then
  jars=(/usr/share/java/guava.jar /usr/share/java/commons-lang3.jar /usr/share/java/commons-io.jar)
fi
cli="$build/vorlek-cli"
threads=$(nproc)
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

# Prints "seconds peak-KiB" of one command run under /usr/bin/time -v.
measure() {
  /usr/bin/time -v "$@" 2>"$out/time" >/dev/null || { cat "$out/time" >&2; return 1; }
  awk -F': ' '/Elapsed \(wall clock\)/ { n = split($2, t, ":"); s = 0; for (i = 1; i <= n; i++) s = s * 60 + t[i] }
              /Maximum resident set size/ { m = $2 }
              END { printf "%.2f %d\n", s, m }' "$out/time"
}

printf '%-22s %8s %-22s %14s %12s\n' jar entries run seconds peak-MiB
for jar in "${jars[@]}"; do
  name=$(basename "$jar")
  entries=$(unzip -Z1 "$jar" | wc -l)
  read -r s m < <(measure unzip -p "$jar")
  printf '%-22s %8s %-22s %14s %12.1f\n' "$name" "$entries" "unzip -p (floor)" "$s" "$(echo "$m / 1024" | bc -l)"
  for j in 1 4 "$threads"; do
    read -r s m < <(measure "$cli" export -j "$j" "$jar" "$out/$name.$j.src.zip")
    printf '%-22s %8s %-22s %14s %12.1f\n' "$name" "$entries" "vorlek-cli export -j $j" "$s" "$(echo "$m / 1024" | bc -l)"
  done
  cmp -s "$out/$name.1.src.zip" "$out/$name.$threads.src.zip" || { echo "outputs differ between -j 1 and -j $threads" >&2; exit 1; }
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
print("  %d non-class entries byte-identical" % checked)
PY
done
