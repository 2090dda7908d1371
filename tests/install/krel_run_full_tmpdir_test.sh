#!/usr/bin/env bash
# krel-run on a full TMPDIR still sees all of krel's output: a template
# error's message reaches the scheduler and the run fails, as it does with
# room to spare. The TMPDIR is a small tmpfs, filled to the last byte, in a
# mount namespace of the test's own: as root, or as a user mapped to root
# where the kernel lets users have namespaces; the test skips elsewhere.
# Arguments: KREL KREL_LOG KREL_RUN (the built binaries and the script).
set -euo pipefail
source "$(dirname "$0")/../support/fixed_clock.sh"
krel=$1 krel_log=$2 krel_run=$3
fail() { echo "FAIL: $*"; exit 1; }
if [ -n "${KREL_TEST_NO_FIXED_CLOCK:-}" ]; then
  echo "SKIP: faketime cannot fix the clock of this target's programs"
  exit 77
fi

# Outside the namespace: find the unshare that may mount a tmpfs, and run
# this script again inside it.
if [ -z "${KREL_TEST_IN_MOUNT_NAMESPACE:-}" ]; then
  probe='mount -t tmpfs -o size=16k tmpfs "${TMPDIR:-/tmp}"'
  for flags in "--mount" "--mount --map-root-user"; do
    # shellcheck disable=SC2086
    if unshare $flags sh -c "$probe" 2>/dev/null; then
      export KREL_TEST_IN_MOUNT_NAMESPACE=1
      # shellcheck disable=SC2086
      exec unshare $flags bash "$0" "$@"
    fi
  done
  echo "SKIP: no mount namespace here in which to mount a small tmpfs"
  exit 77
fi

export ASAN_OPTIONS="verify_asan_link_order=0${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
export TZ=UTC
tmp=$(mktemp -d "${TMPDIR:-/tmp}/krel-run-XXXXXX")
trap 'umount "$tmp/full" 2>/dev/null || true; rm -rf "$tmp"' EXIT
mkdir "$tmp/bin" "$tmp/station" "$tmp/full"
cp "$krel_run" "$tmp/bin/krel-run"
ln -s "$(readlink -f "$krel")" "$tmp/bin/krel"
cd "$tmp/station"

mount -t tmpfs -o size=16k tmpfs "$tmp/full"
head -c 1048576 /dev/zero >"$tmp/full/filler" 2>/dev/null || true
if printf x >"$tmp/full/probe" 2>/dev/null; then
  fail "the tmpfs at $tmp/full took a byte after it was filled"
fi

# A mark on the period's first day: the log holds the whole week.
printf '%s\n' "2026-12-16 00:00:00 Mark" "2026-12-21 09:00:00 Answer 20" \
  "2026-12-21 09:00:20 Incoming 600 2:5020/10 1200 3400 15000 52000 0 250000" >week.txt
"$krel_log" compose week.txt station.log >/dev/null
printf 'Sessions #TotalIns\n' >unclosed.tpl
printf '%s\n' "LOGFILE station.log" "TEMPLATE unclosed.tpl" "STARTDAY 7" "ENDDAY 0" \
  "WORKTIME CM" "STATFILE report.txt" >unclosed.cfg

banner=$'\nKrel v 2.3 - mail station statistics\n'
message=$'\n\nERROR: No matched brace in template at line 1'
for options in "" "-q"; do
  label="krel-run $options unclosed.cfg on a full TMPDIR"
  rm -f report.txt
  status=0
  faketime '2026-12-22 12:00:00' env TMPDIR="$tmp/full" "$tmp/bin/krel-run" $options unclosed.cfg \
    >out 2>err || status=$?
  [ "$status" = 1 ] || fail "$label exited with $status, not 1: $(cat out err)"
  [ "$(cat err)" = "krel-run: krel reported a failure" ] || fail "$label said '$(cat err)'"
  [ "$(cat out)" = "$banner$message" ] || fail "$label lost krel's output: '$(cat out)'"
  [ "$(cat report.txt)" = "Sessions " ] || fail "$label: not krel's partial report"
done
echo "krel-run: a template error on a full TMPDIR fails the run, with krel's message"
