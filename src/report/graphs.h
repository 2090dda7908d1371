// Character graphs over the columns of the work window.
#pragma once

#include "app/run_state.h"

// Slot of the day shown by graph column `column`.
int columnSlot(const RunState& run, int column);

// One row of graph columns from a line of slot characters (null: blanks),
// with hour ticks through blank cells.
void drawSlotLine(RunState& run, const LineCells* line);

void tagScale(RunState& run);
void tagTimeLine(RunState& run);
void tagLine(RunState& run);
void tagBusyGraph(RunState& run, const char* characters, const char* caption);
void tagNodeGraph(RunState& run);
void tagBadGraph(RunState& run);
// Returns 0, or -1 after printing "Invalid address".
int tagTotalGraph(RunState& run, const char* pattern, const char* label);
