#!/usr/bin/env bash
# Every man page given formats with man --warnings and prints no warning at
# the usual terminal widths. Arguments: the pages.
set -euo pipefail
fail() { echo "FAIL: $*"; exit 1; }
command -v man >/dev/null || fail "man is not installed (scripts/test installs man-db)"
err=$(mktemp "${TMPDIR:-/tmp}/krel-man-XXXXXX")
trap 'rm -f "$err"' EXIT
for page in "$@"; do
  for width in 60 80 132; do
    out=$(MANWIDTH=$width LC_ALL=C.UTF-8 man --warnings -l "$page" 2>"$err") ||
      fail "man failed on $page: $(cat "$err")"
    [ ! -s "$err" ] || fail "man --warnings on $page (width $width):"$'\n'"$(cat "$err")"
    name=$(basename "$page" .1)
    grep -q "^ *$name - " <<<"$out" || fail "$page has no NAME line for $name"
  done
done
echo "no warnings in: $*"
