// The one record that holds all state of a run. Each module owns its own
// members; the driver creates the tables before the log is read and releases
// them at the end. Nothing here outlives the process.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "run/day_rows.h"
#include "run/event_counts.h"
#include "run/node_stats.h"
#include "run/output_buffer.h"
#include "run/settings.h"
#include "time/local_time.h"

struct RunState : OrderedCounts, EventSums {
  // Configuration file.
  Settings settings;
  WorkWindow workWindow;
  TimeGrid timeGrid;

  // Local-time conversions with their per-day cache.
  LocalClock clock;

  // Event log and period.
  Moment periodStart = 0;
  Moment periodEnd = 0;
  Moment lookbackStart = 0;

  // Accumulation. The counts of the events that are not a node's are the
  // bases OrderedCounts (dayCount, dayAnchor, pendingAnswer) and EventSums
  // (answerCount, dialCount, busySeconds, onlineSeconds, busySlotSeconds); the table
  // of stats/accumulate.h says who counts what.
  std::vector<NodeStats> nodeTable;  // kNodeTableCapacity records once allocated
  int32_t nodeCount = 0;
  NodeIndex nodeIndex;               // address -> table index, beside the table
  std::unique_ptr<LineCells> badLine;  // counted in order, with OrderedCounts
  // The bad answers of each slot, exact, beside badLine's shades (which
  // stop at four); allocated with badLine.
  std::unique_ptr<SlotCounts> badCounts;
  DayCounts days;  // the period day by day, when wanted (stats/day_counts.h)
  // In a piece's own run state: "Too many nodes..." is counted here rather
  // than printed, and the piece is counted again on the run (stats/pieces.h).
  bool quietTooManyNodes = false;
  uint64_t tooManyNodes = 0;

  // Post-processing and graphs.
  // busyToPercent's: the share of each slot's time over all days that each
  // busy series took, by BusyKind, as BusyGraph stacks it; 0 until then.
  std::array<BusySeries, kBusyKinds> busyPercent{};
  NodeStats totals;
  NodeStats patternTotals;
  int32_t patternCount = 0;

  // Report: its stream, with what reportWrite gathered for it and whether
  // a write failed.
  OutputBuffer report;
  bool suppressNewline = false;
  const NodeStats* currentNode = nullptr;
  int32_t cycleCount = 0;
  int32_t cycleDepth = 0;     // NodeCycle tags expanding their remainder now
  int64_t nestedCycleLines = 0;  // node lines written by nested NodeCycle tags
};

// Creates and clears the node table, the busy series, Totals and
// PatternTotals.
void allocateRunState(RunState& run);

// Frees everything the run created; absent items are skipped.
void releaseRunState(RunState& run);
