// What the reading of a log works on: the run's settings, read only, the
// clock whose cache each conversion fills, the counts it writes, the sink
// of its one message ("Too many nodes..."), and what only the reading
// keeps. The reading on one thread counts into the run's own parts; each
// piece of a log read in pieces into a clock and counts of its own
// (stats/pieces.h).
#pragma once

#include <algorithm>
#include <cstdint>

#include "run/messages.h"
#include "run/run_state.h"

// What the reading saw of the log itself, beside the counts, for the notes
// (stats/log_notes.h): the earliest and the latest start of its whole
// records read, wherever they stand in the log (one out of order too), and
// how many of its events lay in the period, of whatever type (a mark too).
struct RecordsSeen {
  bool any = false;  // a whole record was read; earliest and latest hold starts
  Moment earliest = 0;
  Moment latest = 0;
  uint64_t inPeriod = 0;
};

// Adds what `other` saw, before or after what `seen` saw, to `seen`.
inline void addSeen(RecordsSeen& seen, const RecordsSeen& other) {
  if (!other.any) return;
  seen.earliest = seen.any ? std::min(seen.earliest, other.earliest) : other.earliest;
  seen.latest = seen.any ? std::max(seen.latest, other.latest) : other.latest;
  seen.any = true;
  seen.inPeriod += other.inPeriod;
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
