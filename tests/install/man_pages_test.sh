#!/usr/bin/env bash
# Every man page given passes mandoc -T lint without a word (its date
# parsed, no line too long) and formats with man --warnings without a
# warning at the usual terminal widths. Arguments: the pages.
set -euo pipefail
fail() { echo "FAIL: $*"; exit 1; }
command -v man >/dev/null || fail "man is not installed (scripts/test installs man-db)"
command -v mandoc >/dev/null || fail "mandoc is not installed (scripts/test installs it)"
err=$(mktemp "${TMPDIR:-/tmp}/krel-man-XXXXXX")
trap 'rm -f "$err"' EXIT
for page in "$@"; do
  lint=$(mandoc -T lint "$page" 2>&1 || true)
  [ -z "$lint" ] || fail "mandoc -T lint on $page:"$'\n'"$lint"
  for width in 60 80 132; do
    out=$(MANWIDTH=$width LC_ALL=C.UTF-8 man --warnings -l "$page" 2>"$err") ||
      fail "man failed on $page: $(cat "$err")"
    [ ! -s "$err" ] || fail "man --warnings on $page (width $width):"$'\n'"$(cat "$err")"
    name=$(basename "$page" .1)
    grep -q "^ *$name - " <<<"$out" || fail "$page has no NAME line for $name"
  done
done
echo "no warnings in: $*"
