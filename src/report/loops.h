// Node loops, conditional lines and the period dates.
#pragma once

#include "app/run_state.h"

// Each returns 0, or -1 after printing its message.
int tagNodeCycle(RunState& run, char* remainder, const char* pattern);
int tagIfNodes(RunState& run, char* remainder);
int tagIfCycleNodes(RunState& run, char* remainder);
int tagStartDate(RunState& run);
int tagStartTime(RunState& run);
int tagEndDate(RunState& run);
int tagEndTime(RunState& run);
