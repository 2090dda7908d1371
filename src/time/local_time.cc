#include "time/local_time.h"

#include <ctime>

#include "time/system_time.h"

namespace {

constexpr int64_t kDay = 86400;
constexpr int64_t kMomentMax = 0xFFFFFFFFll;

int64_t floorDiv(int64_t a, int64_t b) { return a / b - (a % b != 0 && (a < 0) != (b < 0)); }

// Days from 1970-01-01 to the first of the month in the proleptic Gregorian
// calendar; the month may lie outside 1..12.
int64_t daysFromCivil(int64_t year, int64_t month) {
  int64_t m0 = month - 1;
  year += floorDiv(m0, 12);
  int64_t m = m0 - floorDiv(m0, 12) * 12 + 1;  // 1..12
  year -= m <= 2;
  int64_t era = floorDiv(year, 400);
  int64_t yoe = year - era * 400;
  int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5;
  int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

// localtime_r of any 64-bit moment; false when the C library cannot.
bool localOf(int64_t t, LocalDateTime* out) {
  const time_t value = cTimeOf(t);
  struct tm tm;
  if (localtime_r(&value, &tm) == nullptr) return false;
  out->year = tm.tm_year + 1900;
  out->month = tm.tm_mon + 1;
  out->day = tm.tm_mday;
  out->hour = tm.tm_hour;
  out->minute = tm.tm_min;
  out->second = tm.tm_sec;
  return true;
}

// Wall seconds of moment t (t + its UTC offset); t itself when unknown.
int64_t wallOf(int64_t t) {
  LocalDateTime l;
  return localOf(t, &l) ? wallSeconds(l) : t;
}

// The moment of wall time w, unclamped. The offsets in force every six
// hours within a day of w are probed, and those at the moments they point
// to; of the moments that show w the latest wins (the later occurrence of a
// repeated time). When none shows w, w was skipped and the answer is the
// change itself: the first moment whose wall time exceeds w.
int64_t momentOfWall(int64_t w) {
  constexpr int kProbes = 9;  // w - 24h, w - 18h, ..., w + 24h
  int64_t offsets[2 * kProbes];
  bool one = true;
  for (int k = 0; k < kProbes; ++k) {
    const int64_t t = w + (k - kProbes / 2) * (kDay / 4);
    offsets[k] = wallOf(t) - t;
    one = one && offsets[k] == offsets[0];
  }
  if (one && wallOf(w - offsets[0]) == w) return w - offsets[0];
  for (int k = 0; k < kProbes; ++k) offsets[kProbes + k] = wallOf(w - offsets[k]) - (w - offsets[k]);
  bool found = false, haveLow = false, haveHigh = false;
  int64_t best = 0, low = 0, high = 0;
  for (int64_t offset : offsets) {
    int64_t t = w - offset;
    int64_t shown = wallOf(t);
    if (shown == w) {
      if (!found || t > best) best = t;
      found = true;
    } else if (shown < w) {
      if (!haveLow || t > low) low = t;
      haveLow = true;
    } else {
      if (!haveHigh || t < high) high = t;
      haveHigh = true;
    }
  }
  if (found) return best;
  if (!haveLow || !haveHigh || low >= high) return w - offsets[0];
  // wallOf(low) < w < wallOf(high) with one forward change between them.
  while (high - low > 1) {
    int64_t mid = low + (high - low) / 2;
    if (wallOf(mid) > w) {
      high = mid;
    } else {
      low = mid;
    }
  }
  return high;
}

bool inRange(const LocalDateTime& l) {
  return l.hour >= 0 && l.hour <= 23 && l.minute >= 0 && l.minute <= 59 && l.second >= 0 &&
         l.second <= 59;
}

// The proleptic Gregorian date of day z counted from 1970-01-01.
void civilFromDays(int64_t z, int* year, int* month, int* day) {
  z += 719468;
  const int64_t era = floorDiv(z, 146097);
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  *day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  *month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  *year = static_cast<int>(yoe + era * 400 + (*month <= 2));
}

bool inSpan(const LocalClock& clock, int64_t t) {
  return static_cast<uint64_t>(t - clock.spanStart) < clock.spanLength;
}

// Makes the plain day of the span that holds t the cached day.
void cacheDayOfSpan(LocalClock& clock, int64_t t) {
  const int64_t start = clock.spanStart + (t - clock.spanStart) / kDay * kDay;
  clock.dayStart = start;
  civilFromDays(floorDiv(start + clock.spanOffset, kDay), &clock.year, &clock.month, &clock.day);
}

bool isExactDate(const LocalClock& clock, const LocalDateTime& l) {
  return clock.exactKnown && clock.exactYear == l.year && clock.exactMonth == l.month &&
         clock.exactDay == l.day;
}

// The UTC offset in force at moment t, or false.
bool offsetOf(int64_t t, int64_t* offset) {
  LocalDateTime l;
  if (!localOf(t, &l)) return false;
  *offset = wallSeconds(l) - t;
  return true;
}

// No change sets the clock back by more than this.
constexpr int64_t kLongestSetBack = int64_t{3} * 3600;

// True when a moment from `end` on shows a wall time before that of `end`,
// whose offset is `offset`: a change soon after a midnight that sets the
// clock back into the day before, which then shows some of its times twice
// (St. John's did so at 00:01 until 1988). True also when the C library
// cannot tell.
bool wallsRepeatAfter(int64_t end, int64_t offset) {
  int64_t later = 0;
  if (!offsetOf(end + kLongestSetBack, &later)) return true;
  if (later >= offset) return false;
  // The first moment at the later offset; the clock went back by the
  // difference, so the walls shown from there already showed before `end`
  // when it comes within that difference of `end`.
  int64_t low = end, high = end + kLongestSetBack, at = 0;
  while (high - low > 1) {
    const int64_t mid = low + (high - low) / 2;
    if (!offsetOf(mid, &at)) return true;
    (at == offset ? low : high) = mid;
  }
  return high < end + (offset - later);
}

bool offsetAt(int64_t t, const LocalDateTime& date, bool* onDate, int64_t* offset) {
  LocalDateTime l;
  if (!localOf(t, &l)) return false;
  *onDate = l.year == date.year && l.month == date.month && l.day == date.day;
  *offset = wallSeconds(l) - t;
  return true;
}

// Works out the pieces of the exact day of date l (see LocalClock), which
// are then used in place of the C library; leaves exactSplit false unless
// the day starts, changes once and ends just as the library says at every
// point that is looked at.
void splitExactDay(LocalClock& clock, const LocalDateTime& l) {
  clock.exactSplit = false;
  LocalDateTime midnight = l;
  midnight.hour = midnight.minute = midnight.second = 0;
  const int64_t wall = wallSeconds(midnight);
  const int64_t start = momentOfWall(wall), end = momentOfWall(wall + kDay);
  bool onDate = false;
  int64_t before = 0, after = 0, offset = 0;
  if (end - start < 2 || !offsetAt(start, l, &onDate, &before) || !onDate) return;
  if (!offsetAt(end - 1, l, &onDate, &after) || !onDate || before == after) return;
  if (wallsRepeatAfter(end, after)) return;
  // The first moment at the later offset.
  int64_t low = start, high = end - 1;
  while (high - low > 1) {
    const int64_t mid = low + (high - low) / 2;
    if (!offsetAt(mid, l, &onDate, &offset)) return;
    (offset == after ? high : low) = mid;
  }
  const int64_t change = high;
  const struct {
    int64_t t;
    bool onDate;
    int64_t offset;
  } checks[] = {{start - 1, false, 0},
                {start + (change - start) / 2, true, before},
                {change - 1, true, before},
                {change, true, after},
                {change + (end - change) / 2, true, after},
                {end, false, 0}};
  for (const auto& check : checks) {
    if (!offsetAt(check.t, l, &onDate, &offset) || onDate != check.onDate) return;
    if (onDate && offset != check.offset) return;
  }
  clock.exactSplit = true;
  clock.exactStart = start;
  clock.exactChange = change;
  clock.exactEnd = end;
  clock.offsetBefore = before;
  clock.offsetAfter = after;
  clock.exactMidnight = wall;
}

// The local time `s` seconds after 00:00:00 of a date.
LocalDateTime onDateAt(int year, int month, int day, int s) {
  LocalDateTime l;
  l.year = year;
  l.month = month;
  l.day = day;
  l.hour = s / 3600;
  l.minute = s / 60 % 60;
  l.second = s % 60;
  return l;
}

bool inSplitDay(const LocalClock& clock, int64_t t) {
  return clock.exactSplit && t >= clock.exactStart && t < clock.exactEnd;
}

// Local time of a moment of the split exact day.
LocalDateTime localOfSplitDay(const LocalClock& clock, int64_t t) {
  const int64_t offset = t < clock.exactChange ? clock.offsetBefore : clock.offsetAfter;
  return onDateAt(clock.exactYear, clock.exactMonth, clock.exactDay,
                  static_cast<int>(t + offset - clock.exactMidnight));
}

// The moment of wall time `wall` on the split exact day: the later of the
// moments that show it, or the change when it was skipped.
int64_t momentOfSplitDay(const LocalClock& clock, int64_t wall) {
  const int64_t early = wall - clock.offsetBefore, late = wall - clock.offsetAfter;
  const bool earlyShows = early >= clock.exactStart && early < clock.exactChange;
  const bool lateShows = late >= clock.exactChange && late < clock.exactEnd;
  if (earlyShows && lateShows) return early > late ? early : late;
  if (lateShows) return late;
  if (earlyShows) return early;
  return clock.exactChange;
}

// Learns the local day of moment t, whose local time is l: a plain day
// joins the span when it shares its offset and adjoins it, and replaces it
// otherwise; a day with a change is remembered as such.
void loadDay(LocalClock& clock, int64_t t, const LocalDateTime& l) {
  int64_t start = t - (int64_t{l.hour} * 3600 + int64_t{l.minute} * 60 + l.second);
  int64_t offset = wallSeconds(l) - t;
  LocalDateTime first, next;
  bool plain = localOf(start, &first) && localOf(start + kDay, &next) &&
               first.year == l.year && first.month == l.month && first.day == l.day &&
               first.hour == 0 && first.minute == 0 && first.second == 0 &&
               wallSeconds(first) - start == offset && next.hour == 0 && next.minute == 0 &&
               next.second == 0 && wallSeconds(next) - (start + kDay) == offset &&
               !wallsRepeatAfter(start + kDay, offset);
  if (!plain) {
    clock.exactKnown = true;
    clock.exactYear = l.year;
    clock.exactMonth = l.month;
    clock.exactDay = l.day;
    splitExactDay(clock, l);
    return;
  }
  const bool sameOffset = clock.spanLength != 0 && offset == clock.spanOffset;
  if (sameOffset && start == clock.spanStart + static_cast<int64_t>(clock.spanLength)) {
    clock.spanLength += kDay;
  } else if (sameOffset && start + kDay == clock.spanStart) {
    clock.spanStart = start;
    clock.spanLength += kDay;
  } else {
    clock.spanStart = start;
    clock.spanLength = kDay;
    clock.spanOffset = offset;
  }
  clock.dayStart = start;
  clock.year = l.year;
  clock.month = l.month;
  clock.day = l.day;
}

// Loads the cache for moment t. True when t lies in a plain day, which is
// then the cached day; false otherwise, with *l set to t's local time and
// *known telling whether the C library could give it.
bool loadMoment(LocalClock& clock, int64_t t, LocalDateTime* l, bool* known) {
  if (inSpan(clock, t)) {
    cacheDayOfSpan(clock, t);
    return true;
  }
  if (inSplitDay(clock, t)) {
    *l = localOfSplitDay(clock, t);
    *known = true;
    return false;
  }
  *known = localOf(t, l);
  if (!*known) return false;
  if (isExactDate(clock, *l)) return false;
  loadDay(clock, t, *l);
  return inSpan(clock, t);
}

}  // namespace

Moment clampMoment(int64_t t) {
  return static_cast<Moment>(t < 0 ? 0 : t > kMomentMax ? kMomentMax : t);
}

// The per-record loop of the log reader is compiled as one piece; the
// conversions below are its rare paths and stay out of it ([[gnu::noinline]]).

int64_t wallSeconds(const LocalDateTime& l) {
  return (daysFromCivil(l.year, l.month) + (l.day - 1)) * kDay + int64_t{l.hour} * 3600 +
         int64_t{l.minute} * 60 + l.second;
}

[[gnu::noinline]] LocalDateTime toLocalTimeExact(Moment moment) {
  LocalDateTime l;
  localOf(moment, &l);
  return l;
}

[[gnu::noinline]] Moment fromLocalTimeExact(const LocalDateTime& local) {
  return clampMoment(momentOfWall(wallSeconds(local)));
}

[[gnu::noinline]] LocalDateTime toLocalTime(LocalClock& clock, Moment moment) {
  const int64_t t = moment;
  LocalDateTime l;
  uint64_t intoDay = static_cast<uint64_t>(t - clock.dayStart);
  if (intoDay >= kDay) {
    bool known = false;
    if (!loadMoment(clock, t, &l, &known)) return l;
    intoDay = static_cast<uint64_t>(t - clock.dayStart);
  }
  return onDateAt(clock.year, clock.month, clock.day, static_cast<int>(intoDay));
}

[[gnu::noinline]] Moment fromLocalTime(LocalClock& clock, const LocalDateTime& local) {
  if (inRange(local)) {
    const int64_t ofDay = int64_t{local.hour} * 3600 + int64_t{local.minute} * 60 + local.second;
    if (clock.dayStart != LocalClock::kNoDay && clock.year == local.year &&
        clock.month == local.month && clock.day == local.day) {
      return clampMoment(clock.dayStart + ofDay);
    }
    const int64_t wall = wallSeconds(local);
    if (clock.spanLength != 0 && inSpan(clock, wall - clock.spanOffset)) {
      return clampMoment(wall - clock.spanOffset);
    }
    if (isExactDate(clock, local)) {
      if (clock.exactSplit) return clampMoment(momentOfSplitDay(clock, wall));
      return fromLocalTimeExact(local);
    }
  }
  int64_t t = momentOfWall(wallSeconds(local));
  LocalDateTime l;
  if (localOf(t, &l) && !inSpan(clock, t) && !isExactDate(clock, l)) loadDay(clock, t, l);
  return clampMoment(t);
}

[[gnu::noinline]] int32_t loadPlainSecondOfDay(LocalClock& clock, Moment moment) {
  LocalDateTime l;
  bool known = false;
  if (!loadMoment(clock, moment, &l, &known)) return -1;
  return static_cast<int32_t>(int64_t{moment} - clock.dayStart);
}

[[gnu::noinline]] int slotIndexExact(LocalClock& clock, Moment moment, int slotsPerHour) {
  LocalDateTime l = toLocalTime(clock, moment);
  return l.hour * slotsPerHour + l.minute * slotsPerHour / 60;
}
