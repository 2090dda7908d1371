// The columns of the history's two tables of figures, taken from the
// figures module's lists (report/figures.h) and never written again: a
// window's row has export's day keys, a node's row in a window the keys of
// the node counters among them, its CRASH marks and its last contact.
#pragma once

#include <cstdint>
#include <string>

#include "report/figures.h"

// The figures of a `days` row: dayFigureKey(i), i < kDayFigures.
inline constexpr int kHistoryDayColumns = kDayFigures;
inline const char* historyDayColumn(int i) { return dayFigureKey(i); }

// The figures of a `node_days` row: the node counters (in kNodeCounters'
// order), "crash_marks" and "last_contact" (seconds since the epoch).
inline constexpr int kHistoryNodeCounters = static_cast<int>(kNodeCounterCount);
inline constexpr int kHistoryNodeColumns = kHistoryNodeCounters + 2;
inline const char* historyNodeColumn(int i) {
  if (i < kHistoryNodeCounters) return dayFigureKey(kDayCounters + i);
  return i == kHistoryNodeCounters ? dayFigureKey(kDayCrashMarks) : "last_contact";
}

// "\"a\", \"b\", ...": the columns named by `name(i)`, i < count, quoted.
template <typename Name>
std::string historyColumnList(int count, Name name, const char* prefix = "") {
  std::string list;
  for (int i = 0; i < count; ++i) {
    if (i != 0) list += ", ";
    list += prefix;
    list += '"';
    list += name(i);
    list += '"';
  }
  return list;
}

// "?, ?, ...": `count` parameters.
inline std::string historyParameters(int count) {
  std::string list;
  for (int i = 0; i < count; ++i) list += i == 0 ? "?" : ", ?";
  return list;
}

// A date number (year * 10000 + month * 100 + day) as "YYYY-MM-DD", the
// tables' key, and back (0 when the text is no such date).
std::string historyDateText(int32_t date);
int32_t historyDateNumber(const std::string& text);
