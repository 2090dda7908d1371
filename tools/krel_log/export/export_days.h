// The parts of krel-log export beyond the nodes and the totals: the period
// day by day (JSON and CSV), the moment the export was made, the period
// columns of the CSV rows, and the OpenMetrics text. Each is read from the
// figures module (report/figures.h) of a run that counted its days.
#pragma once

#include <cstdio>
#include <functional>
#include <string>

#include "report/figures.h"

#include "run/output_buffer.h"
#include "run/run_state.h"

// "2026-12-22T12:00:00+01:00": now, from the system clock, in local time.
std::string generatedAtText(LocalClock& clock);

// The JSON array of the days, one object a line: `date`, `start`, `end`,
// then every day figure under its key. Indented as a member of the top
// object; "[]" when the period has no window.
std::string daysJson(const RunCounts& counts, LocalClock& clock);

// The same two of any windows, the run's or a history's: `bounds(d)` gives
// window d's bounds and `figure(d, i)` its day figure i (< kDayFigures).
using DayBoundsOf = std::function<DayBounds(int32_t)>;
using DayFigureOf = std::function<uint64_t(int32_t, int)>;
std::string dayRowsJson(int32_t days, const DayBoundsOf& bounds, const DayFigureOf& figure);
// `period` is the two columns that end each row (csvPeriodColumns).
std::string dayRowsCsv(int32_t days, const DayBoundsOf& bounds, const DayFigureOf& figure,
                       const std::string& period, bool totals);

// ",PERIOD_START,PERIOD_END": the two columns that end every CSV row.
std::string csvPeriodColumns(const RunSettings& settings, const RunCounts& counts,
                             LocalClock& clock);
// The header's names of those two columns.
inline constexpr const char* kCsvPeriodHeader = ",period_start,period_end";

// The day CSV (RFC 4180, CR LF): a header `date,start,end,dials,...,
// bad_answers,period_start,period_end`, one row per window in order, and,
// when `totals`, a last row `*,,,` with the sum of each column.
std::string daysCsv(const RunSettings& settings, const RunCounts& counts, LocalClock& clock,
                    bool totals);

// The OpenMetrics text of the run's totals (and, when `perNode`, of every
// node), ending with "# EOF"; written to `out`, which the caller flushes.
void writeOpenMetrics(OutputBuffer& out, const RunSettings& settings, const RunCounts& counts,
                      LocalClock& clock, bool perNode);
