#!/usr/bin/env bash
# The quick start on a machine without GoogleTest: the minimal preset that
# scripts/demo builds configures with GoogleTest hidden from CMake, builds
# krel and krel-log, and they write a report of a synthetic week.
# Arguments: CMAKE SOURCE_DIR
set -euo pipefail
source "$(dirname "$0")/../support/fixed_clock.sh"
cmake=$1 source=$2
fail() { echo "FAIL: $*"; exit 1; }
tmp=$(mktemp -d "${TMPDIR:-/tmp}/krel-bare-XXXXXX")
trap 'rm -rf "$tmp"' EXIT
build=$tmp/build

(cd "$source" && "$cmake" --preset minimal -B "$build" -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON) \
  >"$tmp/configure.out" 2>&1 || fail "configure failed:"$'\n'"$(cat "$tmp/configure.out")"
grep -q 'KREL_TESTS:BOOL=OFF' "$build/CMakeCache.txt" || fail "the minimal preset builds the tests"
"$cmake" --build "$build" -j 4 --target krel krel-log >"$tmp/build.out" 2>&1 ||
  fail "build failed:"$'\n'"$(tail -n 30 "$tmp/build.out")"
[ ! -e "$build/krel_tests" ] || fail "the test binary was built"

"$build/krel-log" synth --records 2500 --nodes 30 --days 7 --end 1797940800 "$tmp/station.log" ||
  fail "krel-log synth failed"
cat >"$tmp/krel.cfg" <<CFG
LOGFILE  $tmp/station.log
STATFILE $tmp/report.txt
TEMPLATE $source/examples/report.tpl
STARTDAY 7
ENDDAY   0
WORKTIME CM
CFG
out=$(TZ=UTC faketime '2026-12-22 12:00:00' "$build/krel" "$tmp/krel.cfg") ||
  fail "krel exited with $?: $out"
[ "$out" = $'\nKrel v 2.3 - mail station statistics' ] || fail "krel printed: $out"
grep -q '^Links          30 nodes called or called in' "$tmp/report.txt" ||
  fail "the report lacks its nodes:"$'\n'"$(head -n 5 "$tmp/report.txt")"
echo "built without GoogleTest; the demo's report has its 30 nodes"
