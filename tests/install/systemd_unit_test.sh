#!/usr/bin/env bash
# The example unit krel.service is valid (systemd-analyze verify prints
# nothing) and hardened: systemd-analyze security, offline, rates its
# exposure 2.0 or less. Skipped where systemd-analyze is missing.
# Arguments: SOURCE_DIR.
set -euo pipefail
src=$1
most=2.0
fail() { echo "FAIL: $*"; exit 1; }
if ! command -v systemd-analyze >/dev/null; then
  echo "SKIP: systemd-analyze is missing: the example unit was neither verified nor rated"
  exit 77
fi
tmp=$(mktemp -d "${TMPDIR:-/tmp}/krel-unit-XXXXXX")
trap 'rm -rf "$tmp"' EXIT

# verify looks for ExecStart's program: the source's krel-run stands in for
# the installed one.
sed "s|/usr/bin/krel-run|$src/tools/krel-run|" "$src/examples/krel.service" >"$tmp/krel.service"
cp "$src/examples/krel.timer" "$tmp/krel.timer"
status=0
systemd-analyze verify --man=no "$tmp/krel.timer" "$tmp/krel.service" >"$tmp/verify.out" 2>&1 ||
  status=$?
[ "$status" = 0 ] && [ ! -s "$tmp/verify.out" ] ||
  fail "systemd-analyze verify (status $status):"$'\n'"$(cat "$tmp/verify.out")"

status=0
systemd-analyze security --offline=yes "$src/examples/krel.service" >"$tmp/security.out" 2>&1 ||
  status=$?
level=$(sed -n 's/^.*Overall exposure level for krel\.service: \([0-9][0-9.]*\) .*$/\1/p' \
  "$tmp/security.out")
[ "$status" = 0 ] && [ -n "$level" ] ||
  fail "systemd-analyze security (status $status) gave no level:"$'\n'"$(cat "$tmp/security.out")"
awk -v level="$level" -v most="$most" 'BEGIN { exit !(level + 0 <= most + 0) }' ||
  fail "krel.service is rated $level, more than $most:"$'\n'"$(grep '✗' "$tmp/security.out")"
echo "krel.service: verified, and rated $level (at most $most)"
