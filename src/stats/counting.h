// What the reading of a log works on: the run's settings, read only, the
// clock whose cache each conversion fills, the counts it writes, the sink
// of its one message ("Too many nodes..."), and what only the reading
// keeps. The reading on one thread counts into the run's own parts; each
// piece of a log read in pieces into a clock and counts of its own
// (stats/pieces.h).
#pragma once

#include <cstdint>

#include "run/messages.h"
#include "run/run_state.h"

struct Counting {
  const RunSettings& settings;
  LocalClock& clock;
  RunCounts& counts;
  MessageSink& messages;
  // A piece's: "Too many nodes..." is counted here rather than printed,
  // and the piece is counted again on the run.
  bool quietTooManyNodes = false;
  uint64_t tooManyNodes = 0;
};
