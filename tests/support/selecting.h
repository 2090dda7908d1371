// The selection of one event or record as the reading applies it
// (selection.h), under the short names the tests use.
#pragma once

#include "log/selection.h"

inline bool selectEvent(RunState& run, Moment& time, uint32_t& duration) {
  return selection::selectEventInline(run, time, duration);
}

inline void selectRecord(RunState& run, uint8_t type, Moment time, uint32_t duration,
                         SessionInfo* info) {
  selection::selectRecordInline(run, type, time, duration, info);
}
