/*
 * Builds the day-by-day part of the export as strings, in JSON and CSV, with the period columns
 * and the time of the export. dayRowsJson and dayRowsCsv know nothing of a run: they ask two
 * callbacks for the bounds and figures of a window, by index from 0. daysJson and daysCsv tie
 * those callbacks to a run's counts and export_history.cc ties them to stored windows, so a change
 * to the row layout reaches both.
 */
#include "export/export_days.h"

#include <string_view>

#include "report/figures.h"
#include "time/system_time.h"

namespace {

void appendNumber(std::string& out, uint64_t value) { out += std::to_string(value); }

}  // namespace

std::string generatedAtText(LocalClock& clock) {
  char text[32];
  formatLocalMoment(clock, currentMoment(), text, sizeof text);
  return text;
}

std::string daysJson(const RunCounts& counts, LocalClock& clock) {
  return dayRowsJson(
      figureDayCount(counts), [&](int32_t d) { return dayBounds(counts, clock, d); },
      [&](int32_t d, int i) { return dayFigure(counts, d, i); });
}

std::string dayRowsJson(int32_t days, const DayBoundsOf& boundsOf, const DayFigureOf& figure) {
  // Without this an empty array would be split over two lines.
  if (days == 0) return "[]";
  std::string out = "[";
  for (int32_t d = 0; d < days; ++d) {
    const DayBounds bounds = boundsOf(d);
    out += d == 0 ? "\n    {" : ",\n    {";
    out += "\"date\": \"";
    out += bounds.date;
    out += "\", \"start\": \"";
    out += bounds.start;
    out += "\", \"end\": \"";
    out += bounds.end;
    out += "\"";
    for (int i = 0; i < kDayFigures; ++i) {
      out += ", \"";
      out += dayFigureKey(i);
      out += "\": ";
      appendNumber(out, figure(d, i));
    }
    out += "}";
  }
  out += "\n  ]";
  return out;
}

std::string csvPeriodColumns(const RunSettings& settings, const RunCounts& counts,
                             LocalClock& clock) {
  const PeriodFigures period = periodFigures(settings, counts, clock);
  return std::string(",") + period.start + "," + period.end;
}

std::string daysCsv(const RunSettings& settings, const RunCounts& counts, LocalClock& clock,
                    bool totals) {
  return dayRowsCsv(
      figureDayCount(counts), [&](int32_t d) { return dayBounds(counts, clock, d); },
      [&](int32_t d, int i) { return dayFigure(counts, d, i); },
      csvPeriodColumns(settings, counts, clock), totals);
}

std::string dayRowsCsv(int32_t days, const DayBoundsOf& boundsOf, const DayFigureOf& figure,
                       const std::string& period, bool totals) {
  std::string out = "date,start,end";
  for (int i = 0; i < kDayFigures; ++i) {
    out += ",";
    out += dayFigureKey(i);
  }
  out += kCsvPeriodHeader;
  out += "\r\n";
  // Added up while the rows are written, so each figure is asked for once. Without windows the
  // totals row holds zeros.
  uint64_t sums[kDayFigures] = {};
  for (int32_t d = 0; d < days; ++d) {
    const DayBounds bounds = boundsOf(d);
    out += bounds.date;
    out += ",";
    out += bounds.start;
    out += ",";
    out += bounds.end;
    for (int i = 0; i < kDayFigures; ++i) {
      out += ",";
      const uint64_t value = figure(d, i);
      appendNumber(out, value);
      sums[i] += value;
    }
    out += period;
    out += "\r\n";
  }
  if (totals) {
    // Three fields, `*` and two empty ones under `start` and `end`; each sum then brings its own
    // comma.
    out += "*,,";
    for (const uint64_t sum : sums) {
      out += ",";
      appendNumber(out, sum);
    }
    out += period;
    out += "\r\n";
  }
  return out;
}
