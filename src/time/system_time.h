// Moments and the C library's time_t: the one place where either becomes
// the other. Krel is built with a 64-bit time_t on every target (on 32-bit
// glibc by _TIME_BITS=64, see CMakeLists.txt), so every moment up to
// 2^32-1 (7 February 2106) has its time_t, and the system clock is read
// right after 19 January 2038.
#pragma once

#include <cstdint>
#include <ctime>

#include "time/local_time.h"

static_assert(sizeof(time_t) == 8,
              "Krel needs a 64-bit time_t: build with -D_TIME_BITS=64 -D_FILE_OFFSET_BITS=64");

// The time_t of a count of seconds since 1970-01-01 00:00 UTC (a moment,
// or a wider count around one), exact.
time_t cTimeOf(int64_t seconds);

// The moment of a time_t, clamped into 0..2^32-1 (before 1970 gives 0).
Moment momentOfCTime(time_t t);

// The moment of the system clock now, clamped as momentOfCTime; 0 when the
// clock cannot be read.
Moment currentMoment();
