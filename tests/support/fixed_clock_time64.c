// The wall clock that FAKETIME fixes, for a 32-bit program built with a
// 64-bit time_t (_TIME_BITS=64), whose time calls are the 64-bit ones:
// __time64, __clock_gettime64, __gettimeofday64 and __timespec_get64.
// Debian's 32-bit libfaketime intercepts only the 32-bit time,
// clock_gettime..., and under qemu-arm its shared memory hangs; on such a
// target the test support preloads this in its place (test_support.cc,
// fixed_clock.sh). krel and krel-log know nothing of it.
//
// It reads FAKETIME itself, as libfaketime does, rather than forwarding to
// the 32-bit calls: their time_t ends in January 2038, and the tests fix
// clocks up to 2106. Of libfaketime's forms it knows the two that the test
// support gives, the date read as local time in the program's TZ as
// libfaketime reads it:
//   "YYYY-MM-DD HH:MM:SS"   the clock stands at that moment;
//   "@YYYY-MM-DD HH:MM:SS"  the clock starts there as the program starts
//                           and runs on.
// Limits: only the wall clock of the 64-bit calls is fixed (time,
// gettimeofday, timespec_get of TIME_UTC, clock_gettime of CLOCK_REALTIME
// and CLOCK_REALTIME_COARSE); the 32-bit calls, the monotonic and CPU
// clocks, sleeps, timers and file times stay real, a clock that runs does
// not go on from a parent to its children (each starts at the date), and a
// date whose moment is -1 (1969-12-31 23:59:59 UTC) cannot be given.
// Without FAKETIME the clock is the real one; a FAKETIME of another form
// ends the program at its start with status 125 and a message on standard
// error.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

_Static_assert(sizeof(time_t) == 8 && sizeof(long) == 4,
               "for a 32-bit target built with a 64-bit time_t (-D_TIME_BITS=64)");

int __clock_gettime64(clockid_t clock, struct timespec* now);
time_t __time64(time_t* now);
int __gettimeofday64(struct timeval* now, void* zone);
int __timespec_get64(struct timespec* now, int base);

enum FixedClock { kRealClock, kStandingClock, kRunningClock };

// Written once by the constructor, before the program's own code runs.
static enum FixedClock fixed = kRealClock;
static struct timespec fixedAt;   // the moment FAKETIME names
static struct timespec startedAt; // the monotonic clock when the program started

typedef int ClockCall(clockid_t, struct timespec*);

// The C library's own __clock_gettime64, the one this file stands in front of.
static ClockCall* realClock(void) {
  static ClockCall* real = NULL;
  if (real == NULL) {
    // dlsym gives an object pointer, which ISO C does not convert to a
    // function pointer; POSIX makes the bytes the same.
    void* const found = dlsym(RTLD_NEXT, "__clock_gettime64");
    memcpy(&real, &found, sizeof real);
  }
  return real;
}

static void refuse(const char* text) {
  fprintf(stderr,
          "fixed clock: FAKETIME \"%s\" is neither \"YYYY-MM-DD HH:MM:SS\" nor "
          "\"@YYYY-MM-DD HH:MM:SS\"\n",
          text);
  _exit(125);
}

__attribute__((constructor)) static void readFaketime(void) {
  const char* const text = getenv("FAKETIME");
  if (text == NULL || realClock() == NULL) return;
  const int running = text[0] == '@';
  struct tm parts = {0};
  char more;
  if (sscanf(text + running, "%d-%d-%d %d:%d:%d%c", &parts.tm_year, &parts.tm_mon,
             &parts.tm_mday, &parts.tm_hour, &parts.tm_min, &parts.tm_sec, &more) != 6) {
    refuse(text);
  }
  parts.tm_year -= 1900;
  parts.tm_mon -= 1;
  parts.tm_isdst = -1;
  const time_t moment = mktime(&parts);
  if (moment == (time_t)-1) refuse(text);
  fixedAt.tv_sec = moment;
  fixedAt.tv_nsec = 0;
  if (running && realClock()(CLOCK_MONOTONIC, &startedAt) != 0) refuse(text);
  fixed = running ? kRunningClock : kStandingClock;
}

// The fixed wall clock; fixed is not kRealClock.
static struct timespec fixedNow(void) {
  struct timespec now = fixedAt;
  struct timespec monotonic;
  if (fixed == kRunningClock && realClock()(CLOCK_MONOTONIC, &monotonic) == 0) {
    now.tv_sec += monotonic.tv_sec - startedAt.tv_sec;
    now.tv_nsec += monotonic.tv_nsec - startedAt.tv_nsec;
    if (now.tv_nsec < 0) {
      now.tv_nsec += 1000000000;
      now.tv_sec -= 1;
    } else if (now.tv_nsec >= 1000000000) {
      now.tv_nsec -= 1000000000;
      now.tv_sec += 1;
    }
  }
  return now;
}

// The wall clock, fixed or real: 0, or -1 where the real one failed.
static int wallClock(struct timespec* now) {
  if (fixed != kRealClock) {
    *now = fixedNow();
    return 0;
  }
  ClockCall* const real = realClock();
  return real != NULL ? real(CLOCK_REALTIME, now) : -1;
}

int __clock_gettime64(clockid_t clock, struct timespec* now) {
  if (fixed != kRealClock && (clock == CLOCK_REALTIME || clock == CLOCK_REALTIME_COARSE)) {
    *now = fixedNow();
    return 0;
  }
  ClockCall* const real = realClock();
  return real != NULL ? real(clock, now) : -1;
}

time_t __time64(time_t* now) {
  struct timespec wall;
  if (wallClock(&wall) != 0) return (time_t)-1;
  if (now != NULL) *now = wall.tv_sec;
  return wall.tv_sec;
}

int __gettimeofday64(struct timeval* now, void* zone) {
  struct timespec wall;
  if (wallClock(&wall) != 0) return -1;
  if (now != NULL) {
    now->tv_sec = wall.tv_sec;
    now->tv_usec = wall.tv_nsec / 1000;
  }
  // The zone is obsolete: glibc gives zeros.
  if (zone != NULL) *(struct timezone*)zone = (struct timezone){0, 0};
  return 0;
}

int __timespec_get64(struct timespec* now, int base) {
  if (base != TIME_UTC || wallClock(now) != 0) return 0;
  return base;
}
