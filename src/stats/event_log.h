// Reading the event log: the period bounds, clipping to the work window and
// handing each selected event to the accumulation, in log order.
#pragma once

#include <cstddef>
#include <cstdint>

#include "log/log_format.h"
#include "log/read_plan.h"
#include "run/messages.h"
#include "run/run_state.h"

// How the reading of the log ended.
enum class LogReadResult {
  kRead,       // the whole log (also when nothing was selected)
  kNotOpened,  // "Can not open file" printed; nothing read
  kInvalid,    // "Log file have invalid format" printed
};

// Reads the log at logPath from its first byte to its end into `counts`,
// after setting the period in `settings`, its messages through `messages`.
// Today is taken from the system clock.
LogReadResult readEventLog(RunSettings& settings, LocalClock& clock, RunCounts& counts,
                           MessageSink& messages);

// readEventLog with today taken from `now`, read as `tuning` asks
// (log/read_plan.h).
LogReadResult readEventLogAt(RunSettings& settings, LocalClock& clock, RunCounts& counts,
                             MessageSink& messages, Moment now, const ReadTuning& tuning = {});

// Sets periodStart, periodEnd and lookbackStart from today's local date
// (taken from `now`) and the settings.
void computePeriod(RunSettings& settings, LocalClock& clock, Moment now);
