# Helpers for the scripts: install a missing tool with apt-get.
apt_install() {
  local sudo=""
  if [ "$(id -u)" != 0 ]; then sudo="sudo"; fi
  echo "installing $* with apt-get"
  $sudo apt-get update -qq >/dev/null || true
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "$@" >/dev/null
}
# needs TOOL...: install the Debian package of every tool not on PATH.
needs() {
  local missing=()
  for tool in "$@"; do
    command -v "$tool" >/dev/null 2>&1 && continue
    case "$tool" in
      g++) missing+=(g++) ;;
      clang++) missing+=(clang) ;;
      man) missing+=(man-db) ;;
      objdump) missing+=(binutils) ;;
      dpkg-deb) missing+=(dpkg) ;;
      *) missing+=("$tool") ;;
    esac
  done
  if [ ${#missing[@]} -gt 0 ]; then apt_install "${missing[@]}"; fi
}
# needs_pkg PACKAGE FILE: install PACKAGE when FILE is missing.
needs_pkg() {
  [ -e "$2" ] || apt_install "$1"
}
