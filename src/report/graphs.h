// Character graphs over the columns of the work window: one column per time
// slot, gridHours x slotsPerHour columns from the hour of WorkWindow.start.
// No graph writes a line end of its own, except BusyGraph between its rows.
#pragma once

#include "report/report_context.h"
#include "report/template_line.h"

constexpr int kMaxGraphColumns = 58;

// The busy series from the bottom of a bar to its top, as BusyGraph stacks
// them and its legend lists them from the top; the page's chart stacks
// them so too (figures.h, kSeriesStack).
constexpr BusyKind kBusyStackOrder[kBusyKinds] = {kBusyExternal, kBusyTerminal, kBusyBBS,
                                                  kBusyAnswer,   kBusyDial,     kBusyIncoming,
                                                  kBusyOutgoing};

// Number of graph columns (0 for a grid outside its 2..6 slots per hour).
int graphColumns(const RunSettings& settings);

// Slot of the day shown by graph column `column`; wraps past midnight.
int columnSlot(const RunSettings& settings, int column);

// True for a column whose slot begins an hour.
bool isHourColumn(const RunSettings& settings, int column);

// One row of graph columns from a line of slot characters (null: blanks),
// with hour ticks through blank cells.
void drawSlotLine(ReportContext& report, const LineCells* line);

void tagScale(ReportContext& report);
void tagTimeLine(ReportContext& report);
void tagLine(ReportContext& report);
// Eleven rows with a legend; `characters` of other than seven bytes (or
// null) selects the default shades; `caption` follows row 5.
void tagBusyGraph(ReportContext& report, const char* characters, const char* caption);
// The currentNode's line; an empty line (hour ticks only) while there is no
// currentNode or it has no line.
void tagNodeGraph(ReportContext& report);
void tagBadGraph(ReportContext& report);
// Sums the nodes matching `pattern` into patternTotals, writes the label
// cell (the pattern when `label` is null) and their merged line; leaves
// currentNode on patternTotals, whose line is released again. kFailed after
// printing "Invalid address" with nothing written.
TagResult tagTotalGraph(ReportContext& report, const char* pattern, const char* label);
