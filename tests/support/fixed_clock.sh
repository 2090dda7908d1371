# Sourced by the tests in shell: `faketime` as the tests call it
# (faketime [-f] TIME PROGRAM ARGS...).
#
# With KREL_TEST_FIXED_CLOCK_PRELOAD set (CMakeLists.txt sets it, and says
# why, for a 32-bit target with a 64-bit time_t) no wrapper runs: PROGRAM
# runs with that LD_PRELOAD and the FAKETIME that the wrapper would give,
# TIME frozen with -f and running from TIME without, as test_support.cc
# does.
#
# Otherwise the wrapper runs, and again where it failed before the program
# started (it finds the shared memory of an earlier wrapper that was killed,
# under a process number now reused: "faketime: sem_open: File exists").
# The program's standard error is passed on once, after the last attempt.
faketime() {
  if [ -n "${KREL_TEST_FIXED_CLOCK_PRELOAD:-}" ]; then
    local clock
    if [ "$1" = -f ]; then
      clock=$2
      shift 2
    else
      clock=@$1
      shift
    fi
    LD_PRELOAD=$KREL_TEST_FIXED_CLOCK_PRELOAD FAKETIME=$clock "$@"
    return
  fi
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
