#!/usr/bin/env bash
# Recompilation check: exports the sources of each jar with vorlek-cli, compiles them with
# javac against the original jar, and reports the share of top-level classes whose source
# compiles and the number of methods written as byte code (their "// Byte code:" listings).
#
# Usage: tools/recompile-check.sh [-c VORLEK_CLI] [-p CLASSPATH] [-k] [-b] [--stripped] IN.jar...
#   -c  the vorlek-cli to use (default: build/vorlek-cli)
#   -p  where the jars' own dependencies are found, after the jar itself (default: every
#       jar of /usr/share/java; -p '' for none)
#   -k  keep the work directory (its path is printed)
#   -b  a source holding a method shown as byte code counts as failed, even when it compiles
#   --stripped  also check a copy of each jar without local-variable tables (strip-debug.py)
# Needs javac, javap, unzip (and python3 for --stripped). The jars are only read.
set -euo pipefail

cli=build/vorlek-cli
keep=0
strict=0
extra_classpath=""
[ -d /usr/share/java ] && extra_classpath='/usr/share/java/*'
stripped=0
args=()
for arg in "$@"; do
  if [ "$arg" = "--stripped" ]; then stripped=1; else args+=("$arg"); fi
done
set -- "${args[@]+"${args[@]}"}"
while getopts "c:p:kb" option; do
  case $option in
    c) cli=$OPTARG ;;
    p) extra_classpath=$OPTARG ;;
    k) keep=1 ;;
    b) strict=1 ;;
    *) sed -n '2,13p' "$0"; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
if [ $# -eq 0 ]; then
  sed -n '2,13p' "$0"
  exit 2
fi
for tool in javac javap unzip; do
  command -v "$tool" >/dev/null || { echo "recompile-check: $tool not found" >&2; exit 2; }
done
[ -x "$cli" ] || { echo "recompile-check: $cli is not executable" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/recompile-check.XXXXXX")
if [ "$keep" -eq 0 ]; then
  trap 'rm -rf "$work"' EXIT
else
  echo "work directory: $work"
fi

printf '%-28s %8s %8s %8s %9s %9s\n' "jar" "classes" "compile" "share" "methods" "bytecode"
status=0
# check_jar NAME JAR CLASSPATH: exports JAR, compiles its sources against CLASSPATH and
# prints the row for NAME.
check_jar() {
  local name=$1 jar=$2 classpath=$3
  local dir=$work/$name
  mkdir -p "$dir/src" "$dir/classes" "$dir/empty"
  "$cli" export "$jar" "$dir/out.src.zip" >"$dir/export.log" 2>&1 && exported=0 || exported=$?
  if [ "$exported" -ne 0 ] && [ "$exported" -ne 3 ]; then
    echo "recompile-check: export of $jar failed, see $dir/export.log" >&2
    status=1
    return
  fi
  unzip -q -o "$dir/out.src.zip" -d "$dir/src" '*.java' 2>/dev/null || true
  find "$dir/src" -name '*.java' | sort >"$dir/sources.txt"
  classes=$(wc -l <"$dir/sources.txt")
  # Compilations against the original jar only (an empty source path, so that a broken
  # source never stands in for a class of the jar). javac may skip the later phases of
  # every file once one has errors, so the files that report errors are taken out and the
  # rest compiled again, until a round reports none.
  : >"$dir/failed.txt"
  cp "$dir/sources.txt" "$dir/remaining.txt"
  round=0
  while [ -s "$dir/remaining.txt" ]; do
    round=$((round + 1))
    (cd "$dir" && javac -nowarn -proc:none -encoding UTF-8 -Xmaxerrs 1000000 -XDshould-stop.ifError=FLOW \
      -cp "$classpath${extra_classpath:+:$extra_classpath}" -sourcepath "$dir/empty" -d "$dir/classes" @"$dir/remaining.txt" >"$dir/javac.$round.log" 2>&1) || true
    grep -oE "^$dir/src/[^:]+\.java:[0-9]+: error" "$dir/javac.$round.log" | sed 's/:[0-9]*: error$//' | sort -u \
      >"$dir/round.txt" || true
    if [ ! -s "$dir/round.txt" ]; then
      if grep -q ' error' "$dir/javac.$round.log"; then
        # Errors javac could not attribute to a file: count every remaining file as failed.
        cat "$dir/remaining.txt" >>"$dir/failed.txt"
      fi
      break
    fi
    cat "$dir/round.txt" >>"$dir/failed.txt"
    grep -vxF -f "$dir/round.txt" "$dir/remaining.txt" >"$dir/next.txt" || true
    mv "$dir/next.txt" "$dir/remaining.txt"
  done
  if [ "$strict" -eq 1 ]; then
    (grep -rlF '// Byte code:' "$dir/src" --include='*.java' || true) >>"$dir/failed.txt"
  fi
  failed=$(sort -u "$dir/failed.txt" | wc -l)
  compiled=$((classes - failed))
  # Every method shown as byte code starts its listing so, whether its analysis or its
  # writing failed.
  bytecode=$( (grep -rho '// Byte code:' "$dir/src" || true) | wc -l)
  # Methods of the class files, as javap lists them (constructors and initialisers included).
  unzip -Z1 "$jar" '*.class' 2>/dev/null | sed 's/\.class$//' >"$dir/classes.txt" || true
  methods=0
  if [ -s "$dir/classes.txt" ]; then
    methods=$( (xargs javap -p -cp "$jar" <"$dir/classes.txt" 2>/dev/null || true) | grep -cE '^  .*\(.*\)' || true)
  fi
  share=$(awk -v c="$compiled" -v t="$classes" 'BEGIN { if (t > 0) printf "%.1f%%", 100 * c / t; else print "-" }')
  printf '%-28s %8d %8d %8s %9d %9d\n' "$name" "$classes" "$compiled" "$share" "$methods" "$bytecode"
}

for jar in "$@"; do
  jar=$(realpath "$jar")
  name=$(basename "$jar" .jar)
  check_jar "$name" "$jar" "$jar"
  if [ "$stripped" -eq 1 ]; then
    mkdir -p "$work/$name-stripped"
    python3 "$(dirname "$0")/strip-debug.py" "$jar" "$work/$name-stripped/in.jar"
    check_jar "$name-stripped" "$work/$name-stripped/in.jar" "$jar"
  fi
done
exit $status
