#!/usr/bin/env bash
# cmake --install into a temporary prefix: exactly the binaries, the
# compressed man pages, the copyright and changelog, README and the
# reference in docs/ (compressed, with its picture), and the examples with
# the scheduler's units land in their places, and the installed krel writes
# a report from the installed example template and a composed log.
# Arguments: CMAKE BUILD_DIR SOURCE_DIR BINDIR MANDIR DOCDIR (the last three
# relative to the prefix, as GNUInstallDirs gives them).
set -euo pipefail
source "$(dirname "$0")/../support/fixed_clock.sh"
cmake=$1 build=$2 source=$3 bindir=$4 mandir=$5 docdir=$6

fail() { echo "FAIL: $*"; exit 1; }
# Sanitizer builds run under faketime's preload too.
export ASAN_OPTIONS="verify_asan_link_order=0${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
tmp=$(mktemp -d "${TMPDIR:-/tmp}/krel-install-XXXXXX")
trap 'rm -rf "$tmp"' EXIT
prefix=$tmp/prefix

"$cmake" --install "$build" --prefix "$prefix" >"$tmp/install.out" ||
  fail "cmake --install failed: $(cat "$tmp/install.out")"

examples=(krel.cfg report.tpl krel.service krel.timer krel.cron)
docs=(README.md $(cd "$source" && echo docs/*.md))
docs_gz=("${docs[@]/%/.gz}")
expected=$(printf '%s\n' "$bindir/krel" "$bindir/krel-log" "$bindir/krel-run" \
  "$mandir/man1/krel.1.gz" "$mandir/man1/krel-log.1.gz" "$mandir/man1/krel-run.1.gz" \
  "$docdir/copyright" "$docdir/changelog.gz" "$docdir/export.schema.json" "${mandir%/man}/lintian/overrides/krel" \
  "${docs_gz[@]/#/$docdir/}" "$docdir/docs/html-page.png" \
  "${examples[@]/#/$docdir/examples/}" | LC_ALL=C sort)
installed=$(cd "$prefix" && find . ! -type d | sed 's|^\./||' | LC_ALL=C sort)
[ "$installed" = "$expected" ] ||
  fail "installed files differ from the expected ones:"$'\n'"$(diff <(echo "$expected") <(echo "$installed"))"
for f in "$bindir/krel" "$bindir/krel-log" "$bindir/krel-run"; do
  [ -x "$prefix/$f" ] || fail "$f is not executable"
done
for page in krel krel-log krel-run; do
  gzip -dc "$prefix/$mandir/man1/$page.1.gz" | cmp -s - "$source/man/$page.1" ||
    fail "$page.1.gz differs from its source"
done
for f in "${examples[@]}"; do
  cmp -s "$prefix/$docdir/examples/$f" "$source/examples/$f" || fail "$f differs"
done
cmp -s "$prefix/$docdir/copyright" "$source/packaging/copyright" || fail "copyright differs"
for f in "${docs[@]}"; do
  gzip -dc "$prefix/$docdir/$f.gz" | cmp -s - "$source/$f" || fail "$f.gz differs from its source"
done
cmp -s "$prefix/$docdir/docs/html-page.png" "$source/docs/html-page.png" || fail "html-page.png differs"
cmp -s "$prefix/$docdir/export.schema.json" "$source/docs/export.schema.json" ||
  fail "export.schema.json differs"

# The rest runs the installed krel under a fixed clock, which faketime
# cannot give the programs of some targets (CMakeLists.txt says which).
if [ -n "${KREL_TEST_NO_FIXED_CLOCK:-}" ]; then
  echo "SKIP: faketime cannot fix the clock of this target's programs"
  exit 77
fi

# A small week of a station, composed by the installed krel-log.
cat >"$tmp/station.txt" <<'LOG'
2026-12-16 09:00:00 Answer 20
2026-12-16 09:00:20 Incoming 600 2:5020/10 1200 3400 15000 52000 0 250000
2026-12-18 14:30:00 Dial 35
2026-12-18 14:30:35 Outgoing 300 2:5020/10.1 800 100 4000 9000
2026-12-21 22:10:00 Outgoing 120 1:100/2 100 200 0 0 0 0
2026-12-22 10:00:00 Incoming 1800 1:100/2 9000 7000 120000 80000 1500000 0
LOG
TZ=UTC "$prefix/$bindir/krel-log" compose "$tmp/station.txt" "$tmp/station.log" ||
  fail "installed krel-log compose failed"
cat >"$tmp/krel.cfg" <<CFG
LOGFILE  $tmp/station.log
STATFILE $tmp/report.txt
TEMPLATE $prefix/$docdir/examples/report.tpl
STARTDAY 7
ENDDAY   0
WORKTIME CM
CRASH    300
CFG
status=0
out=$(TZ=UTC faketime '2026-12-22 12:00:00' "$prefix/$bindir/krel" "$tmp/krel.cfg") || status=$?
[ "$status" = 0 ] || fail "installed krel exited with $status: $out"
[ "$out" = $'\nKrel v 2.3 - mail station statistics' ] || fail "unexpected output: $out"
[ -s "$tmp/report.txt" ] || fail "no report written"
report=$(iconv -f CP437 -t UTF-8 "$tmp/report.txt")
for line in "Period         16 Dec 2026, 00:00 to 22 Dec 2026, 23:59" \
            "Links          3 nodes called or called in" \
            "2:5020/10.1 "; do
  grep -qF -- "$line" <<<"$report" || fail "the report lacks '$line':"$'\n'"$report"
done

# The installed example configuration is accepted (status 0, not 255): its
# paths are absolute, the same from any folder. They are moved below a root
# of the test's own, where its log does not exist, whatever this machine
# holds in /var/log.
root=$tmp/root
mkdir "$tmp/run" "$root"
sed -E 's#^(LOGFILE|STATFILE|TEMPLATE)( +)/#\1\2'"$root"'/#' "$prefix/$docdir/examples/krel.cfg" \
  >"$tmp/example.cfg"
[ "$(grep -cE "^(LOGFILE|STATFILE|TEMPLATE) +$root/" "$tmp/example.cfg")" = 3 ] ||
  fail "the example configuration does not name its three files by absolute paths"
status=0
out=$(cd "$tmp/run" && TZ=UTC faketime '2026-12-22 12:00:00' "$prefix/$bindir/krel" \
  "$tmp/example.cfg") || status=$?
[ "$status" = 0 ] || fail "the installed example configuration was refused ($status): $out"
[ "$out" = $'\nKrel v 2.3 - mail station statistics\n\n\nERROR: Can not open file '"$root"'/var/log/mailer/station.log' ] ||
  fail "unexpected output for the example configuration: $out"
# The installed units are valid systemd units, their ExecStart pointed at
# the installed krel-run (systemd-analyze checks that it exists).
if command -v systemd-analyze >/dev/null; then
  mkdir "$tmp/units"
  cp "$prefix/$docdir/examples/krel.timer" "$tmp/units/"
  sed "s|/usr/bin/krel-run|$prefix/$bindir/krel-run|" "$prefix/$docdir/examples/krel.service" \
    >"$tmp/units/krel.service"
  systemd-analyze verify --man=no "$tmp/units/krel.timer" "$tmp/units/krel.service" \
    >"$tmp/verify.out" 2>&1 || fail "systemd-analyze verify:"$'\n'"$(cat "$tmp/verify.out")"
else
  echo "systemd-analyze is missing: the units were not verified"
fi
echo "installed krel ran on the installed example"
