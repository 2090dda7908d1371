// Reading the event log: the period bounds, clipping to the work window and
// handing each selected event to the accumulation, in log order.
#pragma once

#include <cstddef>
#include <cstdint>

#include "log/log_format.h"
#include "log/read_plan.h"
#include "run/messages.h"
#include "run/run_state.h"

// Reads the log at logPath from its first byte to its end into `counts`,
// after setting the period in `settings`, its messages through `messages`.
// Returns 0 when the whole log was read (also when nothing was selected), -1 after printing
// "Can not open file" or "Log file have invalid format". Today is taken
// from the system clock.
int readEventLog(RunSettings& settings, LocalClock& clock, RunCounts& counts,
                 MessageSink& messages);

// readEventLog with today taken from `now`, read as `tuning` asks
// (log/read_plan.h).
int readEventLogAt(RunSettings& settings, LocalClock& clock, RunCounts& counts,
                   MessageSink& messages, Moment now, const ReadTuning& tuning = {});

// Sets periodStart, periodEnd and lookbackStart from today's local date
// (taken from `now`) and the settings.
void computePeriod(RunSettings& settings, LocalClock& clock, Moment now);
