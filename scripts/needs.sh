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
      promtool) missing+=(prometheus) ;;
      *) missing+=("$tool") ;;
    esac
  done
  if [ ${#missing[@]} -gt 0 ]; then apt_install "${missing[@]}"; fi
}
# needs_pkg PACKAGE FILE: install PACKAGE when FILE is missing.
needs_pkg() {
  [ -e "$2" ] || apt_install "$1"
}
# clear_stale_faketime: a faketime wrapper that was killed leaves its
# semaphore and shared memory in /dev/shm, named after its process id, and
# a later wrapper that gets the same id will not start ("faketime:
# sem_open: File exists"). Removes those whose process no longer runs.
clear_stale_faketime() {
  local f pid
  for f in /dev/shm/sem.faketime_sem_* /dev/shm/faketime_shm_*; do
    [ -e "$f" ] || continue
    pid=${f##*_}
    case $pid in '' | *[!0-9]*) continue ;; esac
    [ -d "/proc/$pid" ] || rm -f "$f" 2>/dev/null || true
  done
}
