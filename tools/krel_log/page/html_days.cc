// The page's section of the period day by day: sessions, traffic and time
// on line of each work window (report/figures.h, dayFigure) on the chart of
// days (appendDayChart).
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "page/html_sections.h"
#include "report/figures.h"

namespace {

// Compares the text of the keys, not their pointers; -1 for an unknown key, which daySum must test
// before it calls dayFigure.
int dayIndex(const char* key) {
  for (int i = 0; i < kDayFigures; ++i) {
    if (std::strcmp(dayFigureKey(i), key) == 0) return i;
  }
  return -1;
}

// A key that dayFigureKey does not give adds 0 without an error, so the literals in appendDays
// must match its keys exactly.
uint64_t daySum(const RunCounts& counts, int day, std::initializer_list<const char*> keys) {
  uint64_t sum = 0;
  for (const char* key : keys) {
    const int index = dayIndex(key);
    if (index >= 0) sum += dayFigure(counts, day, index);
  }
  return sum;
}

}  // namespace

void appendDays(std::string& out, const RunCounts& counts, LocalClock& clock) {
  const int32_t days = figureDayCount(counts);
  out += "<section id=\"days\"><h2>Day by day</h2>";
  // This return skips the end of the function, so the section is closed here too.
  if (days == 0) {
    out += "<p>The period has no work window.</p></section>";
    return;
  }
  std::vector<PageDay> rows(static_cast<size_t>(days));
  for (int32_t d = 0; d < days; ++d) {
    PageDay& row = rows[static_cast<size_t>(d)];
    const DayBounds bounds = dayBounds(counts, clock, d);
    // Both copies take their size from the row's field, and appendDayChart reads the fields as C
    // strings, so the terminator must lie within that size.
    std::memcpy(row.date, bounds.date, sizeof row.date);
    std::memcpy(row.start, bounds.start, sizeof row.start);
    // The index picks the name and format in appendDayChart: 0 sessions, 1 traffic, 2 time. With 3
    // "ins" and 2 "outs" the day shows 5 sessions.
    row.values[0] = daySum(counts, d, {"ins", "outs"});
    row.values[1] =
        daySum(counts, d,
               {"recv_mail", "recv_echo", "recv_files", "sent_mail", "sent_echo", "sent_files"});
    row.values[2] = daySum(counts, d, {"in_elapsed", "out_elapsed"});
  }
  out += "<p>Each work window of the period, from the day it begins on: its sessions, "
         "traffic (received and sent) and time on line, each row of bars to the scale of "
         "its highest day, which it names.</p>";
  // The last text replaces the bars when all three measures are 0 on every day; the table still
  // follows.
  appendDayChart(out, rows,
                 {"days-chart", "day-table", "The figures by day",
                  "Sessions, traffic and time on line of each day of the period; the table of "
                  "the figures by day holds the same",
                  "No session in the period."});
  out += "</section>";
}
