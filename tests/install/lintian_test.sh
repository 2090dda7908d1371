#!/usr/bin/env bash
# lintian finds nothing to report on the package that cpack builds: no
# error, no warning, and nothing at the pedantic level either, except what
# the package's overrides name, each below a comment that explains it.
# Exits 77 (a skip under CTest) where lintian is not installed; scripts/test
# installs it. Arguments: CPACK BUILD_DIR OVERRIDES
set -euo pipefail
cpack=$1 build=$2 overrides=$3
source "$(dirname "$0")/deb_support.sh"

# Every override follows a comment (or another override under the same one).
explained=0
while IFS= read -r line; do
  case $line in
    '#'*) explained=1 ;;
    '') explained=0 ;;
    *) [ "$explained" = 1 ] || fail "the override '$line' has no comment above it" ;;
  esac
done <"$overrides"
command -v lintian >/dev/null || { echo "SKIP: lintian is not installed"; exit 77; }
build_deb "$cpack" "$build"

# lintian says on standard error that it runs as root; its findings are the
# lines of standard output. Informational tags (I:) are shown but allowed:
# they are the hardening flags Debian's own build adds.
status=0
lintian --pedantic --fail-on error,warning,pedantic "$deb" >"$tmp/lintian.out" 2>"$tmp/lintian.err" ||
  status=$?
findings=$(grep -v '^I: ' "$tmp/lintian.out" || true)
[ "$status" = 0 ] && [ -z "$findings" ] ||
  fail "lintian (status $status):"$'\n'"$(cat "$tmp/lintian.out" "$tmp/lintian.err")"
echo "lintian: no findings on $(basename "$deb")"
cat "$tmp/lintian.out"
