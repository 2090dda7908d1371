// The state of a run, split by who writes it:
//   RunSettings  the configuration and the period: written by config and
//                by the reading's start (computePeriod), read only after
//   LocalClock   the cache of local-time conversions: written by every one
//   RunCounts    what reading the log counts, and post-processing after it
// The reading's own state is stats/counting.h's, the report's is
// report/report_context.h's. RunState holds the three for the one who owns
// a run (krel's driver, a krel-log command); the functions below it take
// the parts they read or write. Nothing here outlives the process.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "run/day_rows.h"
#include "run/event_counts.h"
#include "run/node_stats.h"
#include "run/settings.h"
#include "time/local_time.h"

// The configuration file's settings (the base) and the period the reading
// takes from them and today.
struct RunSettings : Settings {
  WorkWindow workWindow;
  TimeGrid timeGrid;
  Moment periodStart = 0;
  Moment periodEnd = 0;
  Moment lookbackStart = 0;
};

// The counts of the events that are not a node's are the bases
// OrderedCounts (dayCount, dayAnchor, pendingAnswer) and EventSums
// (answerCount, dialCount, busySeconds, onlineSeconds, busySlotSeconds);
// the table of stats/accumulate.h says who counts what. A piece of a log
// read in pieces counts into counts of its own (stats/pieces.h).
struct RunCounts : OrderedCounts, EventSums {
  std::vector<NodeStats> nodeTable;  // kNodeTableCapacity records once allocated
  int32_t nodeCount = 0;
  NodeIndex nodeIndex;               // address -> table index, beside the table
  std::unique_ptr<LineCells> badLine;  // counted in order, with OrderedCounts
  // The bad answers of each slot, exact, beside badLine's shades (which
  // stop at four); allocated with badLine.
  std::unique_ptr<SlotCounts> badCounts;
  DayCounts days;  // the period day by day, when wanted (stats/day_counts.h)

  // Post-processing. busyToPercent's: the share of each slot's time over
  // all days that each busy series took, by BusyKind, as BusyGraph stacks
  // it; 0 until then.
  std::array<BusySeries, kBusyKinds> busyPercent{};
  NodeStats totals;
};

struct RunState {
  RunSettings settings;
  LocalClock clock;
  RunCounts counts;
};

// Creates and clears the node table, the busy series and Totals.
void allocateRunCounts(RunCounts& counts);

// Frees everything the run created; absent items are skipped.
void releaseRunState(RunState& run);
