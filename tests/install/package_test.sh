#!/usr/bin/env bash
# cpack -G DEB builds the package; its file list holds the binaries, the
# compressed man pages, the copyright and changelog, README and the
# reference in docs/ (compressed, with its picture), and the examples with
# the scheduler's units, and nothing of the tests; its control fields are
# set; the binaries need no symbol versions newer than its Depends line
# promises; and dpkg -i installs it into an empty root and removes it
# again. The package is named and labelled with the architecture of its
# binaries, and its description names every command of krel-log; krel-log
# alone needs the unpacking libraries, which Depends names.
# Arguments: CPACK BUILD_DIR SANITIZE ARCHITECTURE SOURCE_DIR (SANITIZE is
# 1 in a sanitizer build, whose binaries also need the sanitizer runtimes;
# ARCHITECTURE is Debian's name of the target's, empty when unknown).
set -euo pipefail
cpack=$1 build=$2 sanitize=${3:-0} want_architecture=${4:-} source=$5
source "$(dirname "$0")/deb_support.sh"
build_deb "$cpack" "$build"

files=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $NF}' | LC_ALL=C sort)
examples=./usr/share/doc/krel/examples
docs=$(cd "$source" && for f in docs/*.md; do echo "./usr/share/doc/krel/$f.gz"; done)
expected=$(printf '%s\n' ./usr/bin/krel ./usr/bin/krel-log ./usr/bin/krel-run \
  ./usr/share/doc/krel/copyright ./usr/share/doc/krel/changelog.gz \
  ./usr/share/doc/krel/README.md.gz $docs ./usr/share/doc/krel/docs/html-page.png \
  ./usr/share/doc/krel/export.schema.json \
  $examples/krel.cfg $examples/report.tpl $examples/krel.service $examples/krel.timer \
  $examples/krel.cron \
  ./usr/share/man/man1/krel-log.1.gz ./usr/share/man/man1/krel.1.gz \
  ./usr/share/man/man1/krel-run.1.gz ./usr/share/lintian/overrides/krel | LC_ALL=C sort)
[ "$files" = "$expected" ] ||
  fail "package files differ:"$'\n'"$(diff <(echo "$expected") <(echo "$files"))"

field() { dpkg-deb -f "$deb" "$1"; }
if [ -n "$want_architecture" ]; then
  [ "$(field Architecture)" = "$want_architecture" ] || fail "Architecture: $(field Architecture)"
  [ "$(basename "$deb")" = "krel_$(field Version)_$want_architecture.deb" ] ||
    fail "the package is named $(basename "$deb")"
fi
[ "$(field Package)" = krel ] || fail "Package: $(field Package)"
[ "$(field Section)" = utils ] || fail "Section: $(field Section)"
[[ $(field Maintainer) =~ ^[^\<]+\ \<[^@\>]+@[^@\>]+\.[^@\>]+\>$ ]] ||
  fail "Maintainer is not 'Name <user@host.domain>': $(field Maintainer)"
[ -n "$(field Description)" ] || fail "no Description"
for command in dump repair cat export html synth compose; do
  [[ $(field Description) =~ [^a-z]$command[^a-z] ]] ||
    fail "the Description does not name krel-log $command: $(field Description)"
done
depends=$(field Depends)
[[ $depends == *"libc6 (>= "* && ($depends == *"libstdc++6 (>= "* || $depends == *"libc++1-"*) ]] ||
  fail "Depends: $depends"

# The binaries of the package must not need a newer C or C++ library than
# the Depends line names: GLIBC_2.34, and GLIBCXX_3.4.30 (libstdc++6 12).
dpkg-deb -x "$deb" "$tmp/root"
newest() { { grep -o "$1[0-9.]*" || true; } | sed "s/^$1//" | sort -V | tail -n 1; }
for binary in "$tmp/root/usr/bin/krel" "$tmp/root/usr/bin/krel-log"; do
  # libm is part of libc6; libgcc_s comes with libstdc++6.
  for library in $(objdump -p "$binary" | awk '$1 == "NEEDED" {print $2}'); do
    case "$library" in
      libc.so.6 | libm.so.6 | libgcc_s.so.1) ;;
      libstdc++.so.6) [[ $depends == *"libstdc++6 (>= "* ]] || fail "$binary needs $library" ;;
      # LLVM's C++ library (a build with libc++).
      libc++.so.1 | libc++abi.so.1 | libunwind.so.1)
        [[ $depends == *"libc++1-"* ]] || fail "$binary needs $library, which the Depends line does not name" ;;
      # The unpackers of krel-log cat and history's SQLite; krel itself needs
      # only the C and C++ libraries.
      libz.so.1 | liblzma.so.5 | libzstd.so.1 | libsqlite3.so.0)
        [ "$(basename "$binary")" = krel-log ] || fail "$binary needs $library"
        package=$(case $library in libz.*) echo zlib1g ;; liblzma.*) echo liblzma5 ;;
                    libsqlite3.*) echo libsqlite3-0 ;; *) echo libzstd1 ;; esac)
        [[ $depends == *"$package (>= "* ]] || fail "$binary needs $library, which the Depends line does not name" ;;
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
for f in krel krel-log krel-run; do
  [ -x "$tmp/root/usr/bin/$f" ] || fail "/usr/bin/$f is not executable"
done
# The binaries are of the package's architecture: e_machine of their ELF
# header, as the bytes stand (little-endian, or big-endian for s390x).
case $(field Architecture) in
  amd64) machine="3e 00" ;;
  arm64) machine="b7 00" ;;
  armhf) machine="28 00" ;;
  i386) machine="03 00" ;;
  s390x) machine="00 16" ;;
  *) machine="" ;;
esac
for binary in krel krel-log; do
  got=$(od -An -tx1 -j18 -N2 "$tmp/root/usr/bin/$binary" | xargs)
  [ -z "$machine" ] || [ "$got" = "$machine" ] ||
    fail "/usr/bin/$binary is for machine $got, not one of $(field Architecture)"
done
for page in krel krel-log krel-run; do
  gzip -t "$tmp/root/usr/share/man/man1/$page.1.gz" || fail "$page.1.gz is no gzip file"
done

# dpkg -i into an empty root (its database only): the examples and units are
# where the documentation says, and dpkg -r takes everything away again.
root=$tmp/dpkg-root
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
: >"$root/var/lib/dpkg/status"
force=--force-depends
[ "$(id -u)" = 0 ] || force=$force,not-root
export PATH=$PATH:/usr/sbin:/sbin  # dpkg wants ldconfig on it, as for root
# A package of another architecture (a cross build) goes into a root that
# has that architecture added, as on a machine of it or of multiarch.
architecture=$(field Architecture)
if [ "$architecture" != "$(dpkg --print-architecture)" ]; then
  dpkg --root="$root" --add-architecture "$architecture" ||
    fail "dpkg --add-architecture $architecture failed in the empty root"
fi
dpkg --root="$root" --log=/dev/null "$force" -i "$deb" >"$tmp/dpkg.out" 2>&1 ||
  fail "dpkg -i failed: $(cat "$tmp/dpkg.out")"
for f in usr/bin/krel-run $examples/krel.service $examples/krel.timer $examples/krel.cron \
         $examples/krel.cfg $examples/report.tpl; do
  [ -f "$root/$f" ] || fail "dpkg -i did not install $f"
done
dpkg --root="$root" --log=/dev/null "$force" -r krel >"$tmp/dpkg.out" 2>&1 ||
  fail "dpkg -r failed: $(cat "$tmp/dpkg.out")"
left=$(cd "$root" && find . ! -path './var/lib/dpkg*' ! -path . ! -path ./var ! -path ./var/lib)
[ -z "$left" ] || fail "dpkg -r left: $left"

echo "package $(basename "$deb") holds the binaries, the man pages and the examples"
