# Sourced by the package tests: fail, and build_deb, which builds the .deb
# of a build folder with cpack into a fresh temporary folder ($tmp, removed
# at exit) and sets $deb to it. Arguments of build_deb: CPACK BUILD_DIR
fail() { echo "FAIL: $*"; exit 1; }

build_deb() {
  tmp=$(mktemp -d "${TMPDIR:-/tmp}/krel-package-XXXXXX")
  trap 'rm -rf "$tmp"' EXIT
  (cd "$2" && "$1" -G DEB -B "$tmp" >"$tmp/cpack.out" 2>&1) ||
    fail "cpack failed: $(cat "$tmp/cpack.out")"
  local debs=("$tmp"/krel_*.deb)
  [ ${#debs[@]} = 1 ] && [ -f "${debs[0]}" ] || fail "no single krel_*.deb in $(ls "$tmp")"
  deb=${debs[0]}
}
