#!/usr/bin/env bash
# Corpus check: the recompilation check (tools/recompile-check.sh, javac with flow analysis
# forced, a source with a method shown as byte code counted as failed) on every jar of a
# folder, by default /usr/share/java. Each jar is compiled against all the other jars of the
# folder, so that its dependencies resolve where the machine has them. Jars that are links to
# another jar of the folder are checked once, under the name they link to.
#
# Usage: tools/corpus-check.sh [-c VORLEK_CLI] [-j PARALLEL] [DIR]
# Prints one row per jar (as recompile-check.sh does) and a total.
set -euo pipefail
cd "$(dirname "$0")/.."
cli=build/vorlek-cli
parallel=3
while getopts "c:j:" option; do
  case $option in
    c) cli=$OPTARG ;;
    j) parallel=$OPTARG ;;
    *) sed -n '2,9p' "$0"; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
dir=${1:-/usr/share/java}
cli=$(realpath "$cli")
work=$(mktemp -d "${TMPDIR:-/tmp}/corpus-check.XXXXXX")
trap 'rm -rf "$work"' EXIT

find "$dir" -maxdepth 1 -name '*.jar' -type f | sort >"$work/jars.txt"
classpath="$dir/*"
export cli classpath work
check() {
  local jar=$1 name
  name=$(basename "$jar" .jar)
  bash tools/recompile-check.sh -b -c "$cli" -p "$classpath" "$jar" >"$work/$name.row" 2>"$work/$name.err" || true
}
export -f check
xargs -a "$work/jars.txt" -P "$parallel" -I{} bash -c 'check "$1"' _ {}

printf '%-36s %8s %8s %8s %9s %9s\n' "jar" "classes" "compile" "share" "methods" "bytecode"
total_classes=0 total_compiled=0 total_methods=0 total_bytecode=0
while read -r jar; do
  name=$(basename "$jar" .jar)
  row=$(tail -n 1 "$work/$name.row" 2>/dev/null || true)
  if [ -z "$row" ] || [[ $row == jar* ]]; then
    printf '%-36s %s\n' "$name" "export failed: $(head -c 200 "$work/$name.err" | tr '\n' ' ')"
    continue
  fi
  read -r _ classes compiled share methods bytecode <<<"$row"
  printf '%-36s %8d %8d %8s %9d %9d\n' "$name" "$classes" "$compiled" "$share" "$methods" "$bytecode"
  total_classes=$((total_classes + classes))
  total_compiled=$((total_compiled + compiled))
  total_methods=$((total_methods + methods))
  total_bytecode=$((total_bytecode + bytecode))
done <"$work/jars.txt"
share=$(awk -v c="$total_compiled" -v t="$total_classes" 'BEGIN { if (t > 0) printf "%.1f%%", 100 * c / t; else print "-" }')
printf '%-36s %8d %8d %8s %9d %9d\n' "total" "$total_classes" "$total_compiled" "$share" "$total_methods" "$total_bytecode"
