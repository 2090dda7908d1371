/*
 * Casts seconds to and from time_t; clampMoment alone narrows them to a moment.
 */
#include "time/system_time.h"

time_t cTimeOf(int64_t seconds) { return static_cast<time_t>(seconds); }

Moment momentOfCTime(time_t t) { return clampMoment(static_cast<int64_t>(t)); }

Moment currentMoment() {
  const time_t now = std::time(nullptr);
  return now == static_cast<time_t>(-1) ? 0 : momentOfCTime(now);
}
