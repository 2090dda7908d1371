// Selecting one record: the lookback test, clipping to the work window of
// the event's own day and the period test, inlined into every loop that
// reads the log.
#pragma once

#include <cstdint>

#include "log/log_format.h"
#include "run/run_state.h"

namespace selection {

inline LocalDateTime onDate(const LocalDateTime& date, const TimeOfDay& time) {
  LocalDateTime l = date;
  l.hour = time.hour;
  l.minute = time.minute;
  l.second = time.second;
  return l;
}

inline int64_t secondsOf(const TimeOfDay& time) {
  return time.hour * int64_t{3600} + time.minute * int64_t{60} + time.second;
}

// The moments of the window's start and end on the local day of `time`. On
// a day without an offset change they lie at fixed distances from its
// start.
[[gnu::noinline]] inline void windowOfChangedDay(const RunSettings& settings, LocalClock& clock,
                                                 Moment time, Moment& windowStart,
                                                 Moment& windowEnd) {
  const WorkWindow& window = settings.workWindow;
  const LocalDateTime date = toLocalTime(clock, time);
  windowStart = fromLocalTime(clock, onDate(date, window.start));
  windowEnd = fromLocalTime(clock, onDate(date, window.end));
}

inline void windowOfDay(const RunSettings& settings, LocalClock& clock, Moment time,
                        Moment& windowStart, Moment& windowEnd) {
  if (plainSecondOfDay(clock, time) < 0) {
    windowOfChangedDay(settings, clock, time, windowStart, windowEnd);
    return;
  }
  const int64_t dayStart = clock.dayStart;
  windowStart = clampMoment(dayStart + secondsOf(settings.workWindow.start));
  windowEnd = clampMoment(dayStart + secondsOf(settings.workWindow.end));
}

// Clips the event to the work window of its own local day. Returns false
// when the event lies wholly outside the window.
inline bool clipToWindow(const RunSettings& settings, LocalClock& clock, Moment& time,
                         uint32_t& duration) {
  const WorkWindow& window = settings.workWindow;
  Moment windowStart, windowEnd;
  windowOfDay(settings, clock, time, windowStart, windowEnd);
  Moment eventEnd = time + duration;
  if (!crossesMidnight(window)) {
    if (time > windowEnd || eventEnd < windowStart) return false;
    if (time < windowStart) {
      duration -= windowStart - time;
      time = windowStart;
    }
    eventEnd = time + duration;
    if (eventEnd > windowEnd) duration = windowEnd - time;
    return true;
  }
  // Morning part up to windowEnd, evening part from windowStart; the gap
  // between them is cut away only at the event's ends.
  if (time > windowEnd && eventEnd < windowStart) return false;
  if (windowEnd < time && time < windowStart) {
    duration -= windowStart - time;
    time = windowStart;
  }
  eventEnd = time + duration;
  if (windowEnd < eventEnd && eventEnd < windowStart) duration = windowEnd - time;
  return true;
}

// The lookback test, clipping to the work window of the event's day and the
// period test. Returns true when the event is selected, with `time` and
// `duration` clipped.
inline bool selectEventInline(const RunSettings& settings, LocalClock& clock, Moment& time,
                              uint32_t& duration) {
  if (time < settings.lookbackStart) return false;
  const bool window = settings.workWindow.span != WindowSpan::kWholeDay;
  if (window && !clipToWindow(settings, clock, time, duration)) return false;
  return settings.periodStart <= time && time <= settings.periodEnd;
}

}  // namespace selection
