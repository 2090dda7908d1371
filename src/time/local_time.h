// Moments and the local time of the process's zone (TZ), with a cache of
// local days: inside a run of days at one offset every conversion is plain
// arithmetic on a day's start, and a day with one offset change is plain
// arithmetic on its two offsets; only what is left takes the exact C
// library path.
#pragma once

#include <climits>
#include <cstdint>

// Seconds since 1970-01-01 00:00 UTC, unsigned 32-bit as the log stores it.
using Moment = uint32_t;

// The seconds of a day without an offset change, signed so that a signed
// difference of moments compares with it as it stands.
constexpr int32_t kDaySeconds = 86400;

struct LocalDateTime {
  int year = 1970;   // full year
  int month = 1;     // 1..12
  int day = 1;       // 1..31
  int hour = 0;      // 0..23
  int minute = 0;
  int second = 0;
};

// Cache of local days. Owned by the run state. A fresh clock must be used
// after the zone (TZ) changes.
//
// It holds a span of consecutive plain local days that share one UTC offset
// (often the half year between two changes, or all time in a zone without
// them), the one day of that span last converted, and the date of the last
// day found to hold an offset change. A plain day starts at 00:00:00 and the
// next one 86400 seconds later, both at the offset of every moment between,
// and no later moment shows one of its times again.
struct LocalClock {
  static constexpr int64_t kNoDay = INT64_MIN / 4;  // start of no day at all
  int64_t dayStart = kNoDay;  // first moment of the cached plain day
  int year = 0, month = 0, day = 0;  // its date
  int64_t spanStart = 0;      // first moment of the span; empty at first
  uint64_t spanLength = 0;    // a whole number of days, in seconds
  int64_t spanOffset = 0;     // wall seconds minus moment, inside the span
  bool exactKnown = false;    // a day with an offset change has been met:
  int exactYear = 0, exactMonth = 0, exactDay = 0;  // the last one
  // When that day holds one change and no other: its moments
  // [exactStart, exactEnd), the change at exactChange, the offsets before
  // and after it, and the wall seconds of the day's 00:00:00.
  bool exactSplit = false;
  int64_t exactStart = 0, exactChange = 0, exactEnd = 0;
  int64_t offsetBefore = 0, offsetAfter = 0;
  int64_t exactMidnight = 0;
};

// A moment of a wider count, clamped into 0..2^32-1.
Moment clampMoment(int64_t t);

// Local calendar date and time of day of a moment.
LocalDateTime toLocalTime(LocalClock& clock, Moment moment);

// The moment of a local date and time of day. Fields out of their ranges
// are carried over as mktime does (hour 24 is the next day's 00). A
// repeated local time (the autumn change) gives its later occurrence; a
// skipped one (spring) gives the moment of the change, the first moment
// whose local time lies after it. Moments outside 0..2^32-1 are clamped
// into that range.
Moment fromLocalTime(LocalClock& clock, const LocalDateTime& local);

// Seconds since the start of the moment's local day when that day holds no
// offset change, so that its local times are plain arithmetic on
// `moment - result`; -1 for a day with a change. Loads the cache.
int32_t loadPlainSecondOfDay(LocalClock& clock, Moment moment);
inline int32_t plainSecondOfDay(LocalClock& clock, Moment moment) {
  const uint64_t intoDay = static_cast<uint64_t>(int64_t{moment} - clock.dayStart);
  if (intoDay < kDaySeconds) return static_cast<int32_t>(intoDay);
  return loadPlainSecondOfDay(clock, moment);
}

// hour * slotsPerHour + minute * slotsPerHour / 60 of the moment's local time.
int slotIndexExact(LocalClock& clock, Moment moment, int slotsPerHour);
inline int slotIndex(LocalClock& clock, Moment moment, int slotsPerHour) {
  const int32_t second = plainSecondOfDay(clock, moment);
  if (second < 0) return slotIndexExact(clock, moment, slotsPerHour);
  const uint32_t s = static_cast<uint32_t>(second);  // unsigned: cheaper division
  return static_cast<int>(s / 3600) * slotsPerHour +
         static_cast<int>(s / 60 % 60) * slotsPerHour / 60;
}

// Seconds from 1970-01-01 00:00 to the wall time, counted by calendar
// arithmetic alone, with no zone; minus a UTC offset this gives a moment.
int64_t wallSeconds(const LocalDateTime& local);

// The exact conversions through the C library, without the cache; the
// cached ones agree with them.
LocalDateTime toLocalTimeExact(Moment moment);
Moment fromLocalTimeExact(const LocalDateTime& local);
