#include "stats/day_counts.h"

#include <algorithm>
#include <cassert>

#include "run/run_state.h"

namespace {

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

void prepareDayCounts(DayCounts& days, const RunSettings& settings, LocalClock& clock, Moment now) {
  days.starts.clear();
  days.ends.clear();
  days.dates.clear();
  days.rows.clear();
  days.nodeRows.clear();
  days.refusedSessions = 0;
  days.counting = false;
  days.from = 1;
  days.to = 0;
  days.at = 0;
  if (!days.wanted) return;
  const int64_t span = int64_t{settings.startDay} - settings.endDay;
  const int32_t windows = static_cast<int32_t>(std::clamp<int64_t>(span, 0, kMostDayWindows));
  const WorkWindow& window = settings.workWindow;
  // A window that does not cross midnight (CM neither) begins a day later
  // than one that does, as the period's start does.
  const bool crosses = crossesMidnight(window);
  if (windows == 0) return;
  const LocalDateTime today = toLocalTime(clock, now);
  // Far beyond the moments' range the dates no longer matter, only that
  // the arithmetic stays defined.
  const int64_t back = int64_t{settings.startDay} - (crosses ? 0 : 1);
  const LocalDateTime first =
      dateAfter(clock, today, static_cast<int32_t>(-std::clamp<int64_t>(back, -100000, 100000)));
  days.starts.resize(static_cast<size_t>(windows));
  days.ends.resize(static_cast<size_t>(windows));
  days.dates.resize(static_cast<size_t>(windows));
  days.rows.assign(static_cast<size_t>(windows), DayRow{});
  days.counting = true;
  LocalDateTime date = first;
  for (int32_t i = 0; i < windows; ++i) {
    const LocalDateTime next = dateAfter(clock, first, i + 1);
    days.dates[static_cast<size_t>(i)] = dateNumber(date);
    days.starts[static_cast<size_t>(i)] =
        i == 0 ? settings.periodStart : fromLocalTime(clock, atTime(date, window.start));
    days.ends[static_cast<size_t>(i)] =
        i + 1 == windows ? settings.periodEnd
                         : fromLocalTime(clock, atTime(crosses ? next : date, window.end));
    date = next;
  }
}

void preparePieceDays(DayCounts& piece, const DayCounts& run) {
  piece.wanted = run.wanted;
  piece.starts = run.starts;
  piece.ends = run.ends;
  piece.dates = run.dates;
  piece.rows.assign(run.rows.size(), DayRow{});
  piece.nodesWanted = run.nodesWanted;
  piece.nodeRows.clear();
  piece.refusedSessions = 0;
  piece.counting = run.counting;
  piece.from = 1;
  piece.to = 0;
  piece.at = 0;
  piece.refusedSession = false;
  piece.crashed = false;
}

void addDayCounts(DayCounts& days, const DayCounts& other) {
  const size_t count = std::min(days.rows.size(), other.rows.size());
  for (size_t i = 0; i < count; ++i) {
    for (size_t f = 0; f < kDayFigureCount; ++f) days.rows[i][f] += other.rows[i][f];
  }
  days.refusedSessions += other.refusedSessions;
  // `other` follows in the log: its last contacts are the later ones.
  for (const auto& [key, later] : other.nodeRows) {
    NodeDayRow& node = days.nodeRows[key];
    for (size_t c = 0; c < kNodeCounterCount; ++c) node.counters[c] += later.counters[c];
    node.crashMarks += later.crashMarks;
    node.lastContact = later.lastContact;
  }
}

NodeDayRow& nodeDayRow(DayCounts& days, uint64_t address, uint32_t window) {
  return days.nodeRows[NodeDayKey{address, window}];
}

void countDayLateCrash(DayCounts& days, uint64_t address, Moment start) {
  if (!countingDays(days)) return;
  cachedDayRow(days, start)[kDayCrashMarks] += 1;
  if (days.nodesWanted) nodeDayRow(days, address, days.at).crashMarks += 1;
}

DayRow& findDayRow(DayCounts& days, Moment moment) {
  // Counting is on only where the rows are laid out, a row per window.
  assert(!days.starts.empty() && days.rows.size() == days.starts.size());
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


void countDayBadAnswer(DayCounts& days, Moment answer) {
  if (!countingDays(days)) return;
  cachedDayRow(days, answer)[kDayBadAnswers] += 1;
}
