// The pieces of the statistics page: the SVG charts over the
// slots of the work window, each appended to a string. Every chart has the
// columns of the report's graphs (graphs.h): gridHours x slotsPerHour of
// them from the window's first hour, slot columnSlot in each (24 hours from
// midnight for a whole-day window), so that they line up one under another.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "text/html_text.h"
#include "run/run_state.h"


struct DayAxis {
  int slotsPerHour = 2;      // 2..6
  bool wholeDay = true;      // no window to shade
  int windowStart = 0;       // minutes after midnight
  int windowEnd = 0;         // minutes; before windowStart past midnight
  int firstHour = 0;         // the hour of the first column
  int columns = 48;          // 1..145
  int slotOf[145] = {};      // the slot of the day in each column
  int hours() const { return (columns + slotsPerHour - 1) / slotsPerHour; }
};

// The axis of a post-processed run: the report's graph columns
// (graphColumns, columnSlot), or each slot of the day from midnight where
// the run has no graph grid.
DayAxis dayAxisOf(const RunSettings& settings);

// The seven busy series (seriesPercent) as stacked bars per slot, in
// BusyGraph's order (figures.h, kSeriesStack), one colour and pattern per
// series with its name (seriesName) as <title>, hour ticks, the
// percentage grid and the work window shaded (id="series-chart"); over each
// bar a box whose <title> gives its slot's time and values,
// "08:00-08:30: 45% in all; Answer 12%, Dial 33%", which the keyboard
// reaches (tabindex).
void appendBusyChart(std::string& out, const RunCounts& counts, const DayAxis& axis);

// "08:30" of slot `slot` of the day, and "08:30-09:00" of its span.
void appendSlotStart(std::string& out, int slot, int slotsPerHour);
void appendSlotSpan(std::string& out, int slot, int slotsPerHour);

// A legend item: a square of the style class `fill` and its label.
void appendSwatch(std::string& out, const char* fill, const char* label);

// The legend of the busy chart: each series' swatch and name, in the order
// the bars stack them from the top, and the work window's swatch.
void appendBusyLegend(std::string& out, const DayAxis& axis);

// One cell per slot, darker for more answered calls without a session
// (badStripLevel of badAnswerCount), each under a box that the keyboard
// reaches with its count as <title>. Lines up with the busy chart.
void appendBadStrip(std::string& out, const RunCounts& counts, const DayAxis& axis);

// The bad-answer strip's scale: the most bad answers of a slot on the
// axis, and the strip's level of `count` of them, 0 for none, else 1 to 4
// by quarters of `most` (a busy station's strip does not saturate).
uint64_t mostBadAnswers(const RunCounts& counts, const DayAxis& axis);
int badStripLevel(uint64_t count, uint64_t most);

// The line under a chart where the page's script shows the value of the
// bar or cell that is focused or tapped (the value is also its <title>);
// hidden without the script.
void appendReadout(std::string& out);

// A node's time line (timelineMark) over the axis's columns as one small
// SVG: half cells for the first and last part of a slot, whole cells for
// full ones, a triangle over the strip's height for a CRASH mark.
void appendLineStrip(std::string& out, const NodeStats& node, const DayAxis& axis);

// Every third hour of the axis, as HTML over a column of line strips.
void appendLineAxis(std::string& out, const DayAxis& axis);
