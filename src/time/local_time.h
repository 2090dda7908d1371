// Moments and the local time of the process's zone (TZ), with a per-day
// cache: inside a local day with no offset change every conversion is plain
// arithmetic on the day's start; a day with a change takes the exact C
// library path.
#pragma once

#include <cstdint>

// Seconds since 1970-01-01 00:00 UTC, unsigned 32-bit as the log stores it.
using Moment = uint32_t;

struct LocalDateTime {
  int year = 1970;   // full year
  int month = 1;     // 1..12
  int day = 1;       // 1..31
  int hour = 0;      // 0..23
  int minute = 0;
  int second = 0;
};

// Cache of the local day last converted. Owned by the run state.
struct LocalClock {
  bool valid = false;
  bool exactDay = false;    // the cached day holds an offset change
  int64_t dayStart = 0;     // first moment of the cached local day
  int64_t dayEnd = 0;       // first moment after it
  int year = 0, month = 0, day = 0;
};

// Local calendar date and time of day of a moment.
LocalDateTime toLocalTime(LocalClock& clock, Moment moment);

// The moment of a local date and time of day. A repeated local time (the
// autumn change) gives its later occurrence; a skipped one (spring) gives
// the moment the C library normalises it to. Moments outside 0..2^32-1 are
// clamped into that range.
Moment fromLocalTime(LocalClock& clock, const LocalDateTime& local);

// hour * slotsPerHour + minute * slotsPerHour / 60 of the moment's local time.
int slotIndex(LocalClock& clock, Moment moment, int slotsPerHour);

// The exact C library conversions, without the cache; the cached ones must
// agree with them.
LocalDateTime toLocalTimeExact(Moment moment);
Moment fromLocalTimeExact(const LocalDateTime& local);
