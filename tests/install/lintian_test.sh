#!/usr/bin/env bash
# lintian finds nothing to report on the package that cpack builds: no
# error, no warning, and nothing at the pedantic level either, except what
# the package's overrides name, each below a comment that explains it.
# Exits 77 (a skip under CTest) where lintian is not installed; scripts/test
# installs it. Arguments: CPACK BUILD_DIR OVERRIDES
set -euo pipefail
cpack=$1 build=$2 overrides=$3
fail() { echo "FAIL: $*"; exit 1; }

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
tmp=$(mktemp -d "${TMPDIR:-/tmp}/krel-lintian-XXXXXX")
trap 'rm -rf "$tmp"' EXIT

(cd "$build" && "$cpack" -G DEB -B "$tmp" >"$tmp/cpack.out" 2>&1) ||
  fail "cpack failed: $(cat "$tmp/cpack.out")"
debs=("$tmp"/krel_*.deb)
[ ${#debs[@]} = 1 ] && [ -f "${debs[0]}" ] || fail "no single krel_*.deb in $(ls "$tmp")"

# lintian says on standard error that it runs as root; its findings are the
# lines of standard output. Informational tags (I:) are shown but allowed:
# they are the hardening flags Debian's own build adds.
status=0
lintian --pedantic --fail-on error,warning,pedantic "${debs[0]}" >"$tmp/lintian.out" 2>"$tmp/lintian.err" ||
  status=$?
findings=$(grep -v '^I: ' "$tmp/lintian.out" || true)
[ "$status" = 0 ] && [ -z "$findings" ] ||
  fail "lintian (status $status):"$'\n'"$(cat "$tmp/lintian.out" "$tmp/lintian.err")"
echo "lintian: no findings on $(basename "${debs[0]}")"
cat "$tmp/lintian.out"
