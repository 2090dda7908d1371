/*
 * Splits the period into work windows and adds each event's figures to the row of the window that
 * holds its start. prepareDayCounts lays the windows out and must run before anything is counted.
 * findDayRow searches their starts and leaves the result in from, to and at, which cachedDayRow
 * tries first for the next event. Node threads count into copies with zero rows, which
 * addDayCounts sums at the end. admitDayNode works apart from the rows, on a hash set of node
 * keys.
 */
#include "stats/day_counts.h"

#include <algorithm>

#include "run/run_state.h"

namespace {

// Marks an empty slot of `admitted`. A node whose key really is all ones cannot be stored there,
// so admittedAllOnes stands for it.
constexpr uint64_t kNoKey = ~uint64_t{0};

LocalDateTime atTime(const LocalDateTime& date, const TimeOfDay& time) {
  LocalDateTime l = date;
  l.hour = time.hour;
  l.minute = time.minute;
  l.second = time.second;
  return l;
}

// The local date `days` after `date` (mktime's carry over the day field,
// at noon, clear of every offset change).
LocalDateTime dateAfter(LocalClock& clock, const LocalDateTime& date, int32_t days) {
  LocalDateTime noon = date;
  noon.day += days;
  noon.hour = 12;
  noon.minute = noon.second = 0;
  LocalDateTime after = toLocalTime(clock, fromLocalTime(clock, noon));
  after.hour = after.minute = after.second = 0;
  return after;
}

// Year 2024, month 3, day 7 gives 20240307, so the numbers compare in date order.
int32_t dateNumber(const LocalDateTime& date) {
  return date.year * 10000 + date.month * 100 + date.day;
}

}  // namespace

void prepareDayCounts(RunState& run, Moment now) {
  DayCounts& days = run.days;
  days.starts.clear();
  days.ends.clear();
  days.dates.clear();
  days.rows.clear();
  days.counting = false;
  // from above to means that no window is cached: the first lookup then fails cachedDayRow's from
  // <= to test and searches.
  days.from = 1;
  days.to = 0;
  days.at = 0;
  if (!days.wanted) return;
  const int64_t span = int64_t{run.settings.startDay} - run.settings.endDay;
  const int32_t windows = static_cast<int32_t>(std::clamp<int64_t>(span, 0, kMostDayWindows));
  const WorkWindow& window = run.workWindow;
  // A window that does not cross midnight (CM neither) begins a day later
  // than one that does, as the period's start does.
  const bool crosses = window.start.hour >= window.end.hour && window.wholeDay != 1;
  // A startDay not above endDay leaves no window, and the days stay off.
  if (windows == 0) return;
  const LocalDateTime today = toLocalTime(run.clock, now);
  // Far beyond the moments' range the dates no longer matter, only that
  // the arithmetic stays defined.
  const int64_t back = int64_t{run.settings.startDay} - (crosses ? 0 : 1);
  // With startDay 7 and endDay 0 there are seven windows. Crossing midnight, the first begins 7
  // days back and the last begins yesterday and ends today; otherwise they run from 6 days back to
  // today.
  const LocalDateTime first = dateAfter(
      run.clock, today, static_cast<int32_t>(-std::clamp<int64_t>(back, -100000, 100000)));
  days.starts.resize(static_cast<size_t>(windows));
  days.ends.resize(static_cast<size_t>(windows));
  days.dates.resize(static_cast<size_t>(windows));
  days.rows.assign(static_cast<size_t>(windows), DayRow{});
  days.counting = true;
  LocalDateTime date = first;
  for (int32_t i = 0; i < windows; ++i) {
    const LocalDateTime next = dateAfter(run.clock, first, i + 1);
    days.dates[static_cast<size_t>(i)] = dateNumber(date);
    days.starts[static_cast<size_t>(i)] =
        i == 0 ? run.periodStart : fromLocalTime(run.clock, atTime(date, window.start));
    days.ends[static_cast<size_t>(i)] =
        i + 1 == windows ? run.periodEnd
                         : fromLocalTime(run.clock, atTime(crosses ? next : date, window.end));
    date = next;
  }
  // The 2^15 slots go with admitDayNode's shift by 49, which keeps 15 bits. `room` stays below the
  // slot count, so probing always meets an empty slot.
  days.admitted.assign(static_cast<size_t>(1) << 15, kNoKey);
  days.admittedAllOnes = false;
  days.admittedCount = 0;
  days.room = std::min<int32_t>(kNodeLimit, static_cast<int32_t>(run.nodeTable.size()));
}

void prepareShareDays(DayCounts& share, const DayCounts& run) {
  share.wanted = run.wanted;
  share.starts = run.starts;
  share.ends = run.ends;
  share.dates = run.dates;
  share.rows.assign(run.rows.size(), DayRow{});
  share.counting = run.counting;
  share.from = 1;
  share.to = 0;
  share.at = 0;
  share.refusedSession = false;
}

void addDayCounts(DayCounts& days, const DayCounts& other) {
  const size_t count = std::min(days.rows.size(), other.rows.size());
  for (size_t i = 0; i < count; ++i) {
    for (int f = 0; f < kDayFigureCount; ++f) days.rows[i][f] += other.rows[i][f];
  }
}

// Needs at least one window. With starts 100, 200 and 300, moment 250 finds 300 as the first later
// start, takes row 1 and caches 200 to 299.
DayRow& findDayRow(DayCounts& days, Moment moment) {
  // The last window that begins at or before the moment; an event before
  // the first (none is selected there) goes to the first.
  const auto after = std::upper_bound(days.starts.begin(), days.starts.end(), moment);
  const size_t at = after == days.starts.begin()
                        ? 0
                        : static_cast<size_t>(after - days.starts.begin()) - 1;
  days.at = static_cast<uint32_t>(at);
  days.from = days.starts[at];
  days.to = at + 1 < days.starts.size() ? days.starts[at + 1] - 1 : ~Moment{0};
  if (days.to < days.from) {  // windows that begin at one moment (clamped)
    days.from = 1;
    days.to = 0;
  }
  return days.rows[at];
}


// Only for days that are counting, since without windows there is no row to return; countDayEvent
// tests that first.
void countDayEventAt(DayCounts& days, uint8_t type, Moment start, uint32_t duration,
                     const SessionInfo* info) {
  addDayEvent(days, type, start, duration, info);
}

void countDayBadAnswer(DayCounts& days, Moment answer) {
  if (!countingDays(days)) return;
  cachedDayRow(days, answer)[kDayBadAnswers] += 1;
}

// Must see the sessions in log order, as the first `room` distinct keys win. A known key is
// admitted even when the set is full; a refused one is not stored, so its later sessions are
// refused too.
bool admitDayNode(DayCounts& days, uint64_t key) {
  if (key == kNoKey) {
    if (days.admittedAllOnes) return true;
    if (days.admittedCount >= days.room) return false;
    days.admittedAllOnes = true;
    ++days.admittedCount;
    return true;
  }
  const size_t mask = days.admitted.size() - 1;
  size_t slot = static_cast<size_t>((key * 0x9E3779B97F4A7C15ull) >> 49) & mask;
  for (;;) {
    const uint64_t held = days.admitted[slot];
    if (held == key) return true;
    if (held == kNoKey) break;
    slot = (slot + 1) & mask;
  }
  if (days.admittedCount >= days.room) return false;
  days.admitted[slot] = key;
  ++days.admittedCount;
  return true;
}
