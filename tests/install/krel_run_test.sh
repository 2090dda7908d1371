#!/usr/bin/env bash
# krel-run, the scheduler's wrapper, exits 0 only for a run that wrote its
# report and printed no message, and otherwise says why on standard error
# and exits non-zero; krel's output passes through in every case (with -q
# only when the run failed). Each case runs the real krel, found beside the
# wrapper, under a fixed clock and zone.
# Arguments: KREL KREL_LOG KREL_RUN (the built binaries and the script).
set -euo pipefail
source "$(dirname "$0")/../support/fixed_clock.sh"
krel=$1 krel_log=$2 krel_run=$3
fail() { echo "FAIL: $*"; exit 1; }
# Every case runs krel under a fixed clock, which faketime cannot give the
# programs of some targets (CMakeLists.txt says which).
if [ -n "${KREL_TEST_NO_FIXED_CLOCK:-}" ]; then
  echo "SKIP: faketime cannot fix the clock of this target's programs"
  exit 77
fi
export ASAN_OPTIONS="verify_asan_link_order=0${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
export TZ=UTC
tmp=$(mktemp -d "${TMPDIR:-/tmp}/krel-run-XXXXXX")
trap 'rm -rf "$tmp"' EXIT

mkdir "$tmp/bin" "$tmp/station"
cp "$krel_run" "$tmp/bin/krel-run"
ln -s "$(readlink -f "$krel")" "$tmp/bin/krel"
cd "$tmp/station"

# A mark on the period's first day: the log holds the whole week.
printf '%s\n' "2026-12-16 00:00:00 Mark" "2026-12-21 09:00:00 Answer 20" \
  "2026-12-21 09:00:20 Incoming 600 2:5020/10 1200 3400 15000 52000 0 250000" >week.txt
"$krel_log" compose week.txt station.log >/dev/null
printf 'Period #StartDate# to #EndDate#: #TotalLinks# nodes\n' >good.tpl
printf 'Sessions #TotalIns,Float#\n' >badmodifier.tpl
printf 'Sessions #TotalIns\n' >unclosed.tpl
printf 'Period #StartDate# to #EndDate#: #TotalLinks# nodes\nBusy \342\226\210\n' >utf8.tpl

# config NAME LOG TEMPLATE STARTDAY [STATFILE line]: a configuration file.
config() {
  printf '%s\n' "LOGFILE $2" "TEMPLATE $3" "STARTDAY $4" "ENDDAY 0" "WORKTIME CM" \
    "${5:-STATFILE report.txt}" >"$1"
}
config good.cfg station.log good.tpl 7
config nolog.cfg missing.log good.tpl 7
config modifier.cfg station.log badmodifier.tpl 7
config unclosed.cfg station.log unclosed.tpl 7
config utf8.cfg station.log utf8.tpl 7
config empty.cfg station.log good.tpl 0
config nostat.cfg station.log good.tpl 7 "STATFILE nowhere/report.txt"
config written.cfg station.log good.tpl 7 "statfile=written.txt  ; the keyword in any case"
printf 'LOGFILE station.log\nSTATFILE report.txt\n' >missing.cfg
config lastline.cfg station.log good.tpl 7 "; no STATFILE"
printf 'STATFILE last.txt' >>lastline.cfg

banner=$'\nKrel v 2.3 - mail station statistics\n'
# krel's warning for a UTF-8 template, on standard error: passed through,
# also with -q, and no failure.
utf8="krel: warning: template utf8.tpl is in UTF-8, but the report is written in code page 437"
utf8+=" (each character beyond ASCII becomes 2 to 4 characters); convert it with:"
utf8+=" iconv -f UTF-8 -t CP437//TRANSLIT utf8.tpl > utf8.tpl.cp437"
old=$'last week\'s report\n'
# Each case: configuration, options, expected status, a text that standard
# error must hold (empty: standard error is empty; \n ends a line), whether krel's output is
# passed through (1) or not (0), and the expected report afterwards ("old"
# for the report left as it was, "none" for no file, "new" for one written,
# "partial" for one begun, "written" for the configuration's other report;
# "absent": there was no report before, and there is none after).
cases=(
  "good.cfg||0||1|new"
  "good.cfg|-q|0||0|new"
  "nolog.cfg||1|krel: cannot open LOGFILE missing.log: No such file or directory\nkrel-run: krel reported a failure|1|old"
  "nolog.cfg|-q|1|krel: cannot open LOGFILE missing.log: No such file or directory\nkrel-run: krel reported a failure|1|old"
  "modifier.cfg||1|krel-run: krel reported a failure|1|partial"
  "unclosed.cfg||1|krel-run: krel reported a failure|1|partial"
  "empty.cfg||1|krel: the period is empty: it begins 2026-12-23 00:00, at or after its end 2026-12-22 23:59 (STARTDAY 0, ENDDAY 0)\nkrel-run: no report was written to report.txt; the one there is older|1|old"
  "empty.cfg|-q|1|krel: the period is empty: it begins 2026-12-23 00:00, at or after its end 2026-12-22 23:59 (STARTDAY 0, ENDDAY 0)\nkrel-run: no report was written to report.txt; the one there is older|1|old"
  "empty.cfg||1|krel: the period is empty: it begins 2026-12-23 00:00, at or after its end 2026-12-22 23:59 (STARTDAY 0, ENDDAY 0)\nkrel-run: no report was written to report.txt|1|absent"
  "nostat.cfg||1|krel: cannot open STATFILE nowhere/report.txt: No such file or directory\nkrel-run: krel reported a failure|1|none"
  "missing.cfg||255|krel-run: krel exited with status 255|1|old"
  "absent.cfg||255|krel: cannot open config file absent.cfg: No such file or directory\nkrel-run: krel exited with status 255|1|old"
  "lastline.cfg||255|krel-run: krel exited with status 255|1|old"
  "written.cfg||0||1|written"
  "utf8.cfg||0|$utf8|1|new"
  "utf8.cfg|-q|0|$utf8|0|new"
)
for entry in "${cases[@]}"; do
  IFS='|' read -r cfg options want message passed after <<<"$entry"
  message=${message//\\n/$'\n'}  # a \n in the table is a line end
  label="krel-run $options $cfg"
  rm -f report.txt written.txt
  if [ "$after" != absent ]; then
    printf '%s' "$old" >report.txt
    touch -d '2026-12-01 00:00:00' report.txt
  fi
  status=0
  faketime '2026-12-22 12:00:00' "$tmp/bin/krel-run" $options "$cfg" >out 2>err || status=$?
  [ "$status" = "$want" ] || fail "$label exited with $status, not $want: $(cat out err)"
  if [ -z "$message" ]; then
    [ ! -s err ] || fail "$label wrote to standard error: $(cat err)"
  else
    [ "$(cat err)" = "$message" ] || fail "$label said '$(cat err)', not '$message'"
  fi
  if [ "$passed" = 1 ]; then
    head -c ${#banner} out | cmp -s - <(printf '%s' "$banner") ||
      fail "$label did not pass krel's output through: $(cat out)"
  else
    [ ! -s out ] || fail "$label -q printed on success: $(cat out)"
  fi
  case $after in
    old) [ "$(cat report.txt)" = "${old%$'\n'}" ] || fail "$label changed the old report" ;;
    none) [ ! -e nowhere/report.txt ] || fail "$label: a report appeared" ;;
    absent) [ ! -e report.txt ] || fail "$label: a report appeared" ;;
    new) grep -q '^Period 16 Dec 2026 to 22 Dec 2026: 1 nodes$' report.txt ||
      fail "$label: no new report: $(cat report.txt)" ;;
    partial) [ "$(cat report.txt)" = "Sessions " ] || fail "$label: not the partial report" ;;
    written) [ -s written.txt ] && [ "$(cat report.txt)" = "${old%$'\n'}" ] ||
      fail "$label did not write the STATFILE of its configuration" ;;
  esac
done

# krel's messages reach the scheduler unchanged.
faketime '2026-12-22 12:00:00' "$tmp/bin/krel-run" nolog.cfg >out 2>/dev/null || true
[ "$(cat out)" = "${banner}"$'\n\nERROR: Can not open file missing.log' ] ||
  fail "krel's message changed on its way: $(cat out)"

# A run whose output cannot be passed on fails, also when krel succeeded:
# the scheduler would not see it.
status=0
faketime '2026-12-22 12:00:00' "$tmp/bin/krel-run" good.cfg >/dev/full 2>err || status=$?
[ "$status" = 1 ] &&
  grep -qx "krel-run: krel's output could not be written to standard output" err ||
  fail "krel-run good.cfg >/dev/full: status $status, err '$(cat err)'"

# Usage: no configuration or two are refused with status 2 on standard
# error; --help prints it on standard output with status 0.
for args in "" "a.cfg b.cfg" "-x good.cfg"; do
  status=0
  "$tmp/bin/krel-run" $args >out 2>err || status=$?
  [ "$status" = 2 ] && [ ! -s out ] && grep -q '^usage: krel-run' err ||
    fail "krel-run $args: status $status, out '$(cat out)', err '$(cat err)'"
done
status=0
"$tmp/bin/krel-run" --help >out 2>err || status=$?
[ "$status" = 0 ] && [ ! -s err ] && grep -q '^usage: krel-run' out ||
  fail "krel-run --help: status $status, err '$(cat err)'"
echo "krel-run: ${#cases[@]} runs and the usage exit as they should"
