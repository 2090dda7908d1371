#!/usr/bin/env bash
# cpack -G DEB builds the package; its file list holds the binaries, the man
# pages and the examples and nothing of the tests, its control fields are
# set, and the binaries need no symbol versions newer than its Depends line
# promises. Arguments: CPACK BUILD_DIR SANITIZE (1 in a sanitizer build,
# whose binaries also need the sanitizer runtimes).
set -euo pipefail
cpack=$1 build=$2 sanitize=${3:-0}
fail() { echo "FAIL: $*"; exit 1; }
tmp=$(mktemp -d "${TMPDIR:-/tmp}/krel-package-XXXXXX")
trap 'rm -rf "$tmp"' EXIT

(cd "$build" && "$cpack" -G DEB -B "$tmp" >"$tmp/cpack.out" 2>&1) ||
  fail "cpack failed: $(cat "$tmp/cpack.out")"
debs=("$tmp"/krel_*.deb)
[ ${#debs[@]} = 1 ] && [ -f "${debs[0]}" ] || fail "no single krel_*.deb in $(ls "$tmp")"
deb=${debs[0]}

files=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $NF}' | LC_ALL=C sort)
expected=$(printf '%s\n' ./usr/bin/krel ./usr/bin/krel-log \
  ./usr/share/doc/krel/examples/krel.cfg ./usr/share/doc/krel/examples/report.tpl \
  ./usr/share/man/man1/krel-log.1 ./usr/share/man/man1/krel.1 | LC_ALL=C sort)
[ "$files" = "$expected" ] ||
  fail "package files differ:"$'\n'"$(diff <(echo "$expected") <(echo "$files"))"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = krel ] || fail "Package: $(field Package)"
[ "$(field Section)" = utils ] || fail "Section: $(field Section)"
[ -n "$(field Maintainer)" ] || fail "no Maintainer"
[ -n "$(field Description)" ] || fail "no Description"
depends=$(field Depends)
[[ $depends == *"libc6 (>= "* && $depends == *"libstdc++6 (>= "* ]] || fail "Depends: $depends"

# The binaries of the package must not need a newer C or C++ library than
# the Depends line names: GLIBC_2.34, and GLIBCXX_3.4.30 (libstdc++6 12).
dpkg-deb -x "$deb" "$tmp/root"
newest() { grep -o "$1[0-9.]*" | sed "s/^$1//" | sort -V | tail -n 1; }
for binary in "$tmp/root/usr/bin/krel" "$tmp/root/usr/bin/krel-log"; do
  # libm is part of libc6; libgcc_s comes with libstdc++6.
  for library in $(objdump -p "$binary" | awk '$1 == "NEEDED" {print $2}'); do
    case "$library" in
      libc.so.6 | libm.so.6 | libstdc++.so.6 | libgcc_s.so.1) ;;
      libasan.so.* | libubsan.so.*) [ "$sanitize" = 1 ] || fail "$binary needs $library" ;;
      *) fail "$binary needs $library, which the Depends line does not name" ;;
    esac
  done
  symbols=$(objdump -T "$binary")
  glibc=$(newest GLIBC_ <<<"$symbols")
  glibcxx=$(newest GLIBCXX_ <<<"$symbols")
  [ "$(printf '%s\n' "$glibc" 2.34 | sort -V | tail -n 1)" = 2.34 ] ||
    fail "$binary needs GLIBC_$glibc; raise the libc6 version of Depends"
  [ -z "$glibcxx" ] || [ "$(printf '%s\n' "$glibcxx" 3.4.30 | sort -V | tail -n 1)" = 3.4.30 ] ||
    fail "$binary needs GLIBCXX_$glibcxx; raise the libstdc++6 version of Depends"
done
echo "package $(basename "$deb") holds the binaries, the man pages and the examples"
