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

// What the reading saw of the log itself, beside the counts, for the notes
// (stats/log_notes.h): the starts of its first and last whole records read
// (in log order) and how many of its events lay in the period, of whatever
// type (a mark too).
struct RecordsSeen {
  bool any = false;  // a whole record was read; first and last hold its starts
  Moment first = 0;
  Moment last = 0;
  uint64_t inPeriod = 0;
};

// Adds what `later` saw, read after what `seen` saw, to `seen`.
inline void addSeen(RecordsSeen& seen, const RecordsSeen& later) {
  if (!later.any) return;
  if (!seen.any) seen.first = later.first;
  seen.any = true;
  seen.last = later.last;
  seen.inPeriod += later.inPeriod;
}

struct Counting {
  const RunSettings& settings;
  LocalClock& clock;
  RunCounts& counts;
  MessageSink& messages;
  // A piece's: "Too many nodes..." is counted here rather than printed,
  // and the piece is counted again on the run.
  bool quietTooManyNodes = false;
  uint64_t tooManyNodes = 0;
  RecordsSeen seen;
};
