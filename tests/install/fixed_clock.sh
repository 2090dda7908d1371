# Sourced by the install tests: `faketime` as the tests call it, run again
# where faketime's wrapper failed before the program started (it finds the
# shared memory of an earlier wrapper that was killed, under a process
# number now reused: "faketime: sem_open: File exists"). The program's
# standard error is passed on once, after the last attempt.
faketime() {
  local err status try
  err=$(mktemp "${TMPDIR:-/tmp}/krel-faketime-XXXXXX")
  for try in 1 2 3 4 5; do
    status=0
    command faketime "$@" 2>"$err" || status=$?
    if [ "$status" = 0 ] || ! grep -q '^faketime: ' "$err"; then break; fi
  done
  cat "$err" >&2
  rm -f "$err"
  return "$status"
}
