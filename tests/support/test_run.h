// A run for the tests that call the phases' functions themselves: the parts
// of RunState, a sink on standard output, and the reading's and the
// report's contexts over them, as krel's driver makes them.
#pragma once

#include "report/report_context.h"
#include "run/messages.h"
#include "run/run_state.h"
#include "stats/counting.h"

struct TestRun : RunState {
  MessageSink messages{};
  Counting counting{settings, clock, counts, messages, false, 0, {}};
  ReportContext report{settings, counts, clock, messages};
};
