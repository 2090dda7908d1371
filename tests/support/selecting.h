// The selection of one event or record as the reading applies it
// (selection.h), under the short names the tests use.
#pragma once

#include "log/selection.h"
#include "stats/accumulate.h"
#include "support/test_run.h"

inline bool selectEvent(TestRun& run, Moment& time, uint32_t& duration) {
  return selection::selectEventInline(run.settings, run.clock, time, duration);
}

// Applies the lookback test, clipping and the period test to one record and
// counts it with recordEvent when it is selected. `info` may be null for
// types other than Incoming and Outgoing.
inline void selectRecord(TestRun& run, uint8_t type, Moment time, uint32_t duration,
                         SessionInfo* info) {
  if (!selection::selectEventInline(run.settings, run.clock, time, duration)) return;
  if (info != nullptr) info->duration = duration;
  recordEvent(run.counting, type, time, duration, info);
}
