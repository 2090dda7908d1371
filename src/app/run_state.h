// The one record that holds all state of a run. Each module owns its own
// members; the driver creates the tables before the log is read and releases
// them at the end. Nothing here outlives the process.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "config/settings.h"
#include "stats/node_stats.h"
#include "time/local_time.h"

struct RunState {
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

  // Accumulation.
  std::vector<NodeStats> nodeTable;  // kNodeTableCapacity records once allocated
  int32_t nodeCount = 0;
  NodeIndex nodeIndex;               // address -> table index, beside the table
  std::array<BusySeries, kBusyKinds> busy{};
  std::unique_ptr<LineCells> badLine;
  int32_t answerCount = 0;
  int32_t dialCount = 0;
  int32_t busySeconds = 0;
  int32_t onlineSeconds = 0;
  Moment pendingAnswer = 0;
  Moment dayAnchor = 0;
  int32_t dayCount = 0;
  // While other threads count the nodes, the series and the sums
  // (NodeShare), the reading thread counts only what depends on the order
  // of all events: the day count and the bad-answer chain
  // (countStationEvent).
  bool sharedCounting = false;
  // In a NodeShare's own run state: "Too many nodes..." is counted here
  // rather than printed, and the table takes at most nodeLimit records.
  bool deferTooManyNodes = false;
  uint64_t tooManyNodes = 0;
  int32_t nodeLimit = kNodeLimit;

  // Post-processing and graphs.
  NodeStats totals;
  NodeStats patternTotals;
  int32_t patternCount = 0;

  // Report.
  FILE* reportStream = nullptr;
  // What reportWrite took and has not yet handed to reportStream
  // (kReportBufferSize bytes once the first byte is written).
  std::unique_ptr<char[]> reportBuffer;
  size_t reportBuffered = 0;
  bool suppressNewline = false;
  bool reportWriteFailed = false;
  const NodeStats* currentNode = nullptr;
  int32_t cycleCount = 0;
  int32_t cycleDepth = 0;     // NodeCycle tags expanding their remainder now
  int64_t nestedCycleLines = 0;  // node lines written by nested NodeCycle tags
};

// Creates and clears the node table, the busy series, Totals and
// PatternTotals. Returns 0.
int allocateRunState(RunState& run);

// Frees everything the run created; absent items are skipped. Returns 0.
int releaseRunState(RunState& run);

// Copies what selecting an event reads (the window, the grid, the clock
// and the period bounds) into the run state of a thread that selects on
// its own; the clock's day cache is then its own.
void copySelectionState(const RunState& from, RunState& to);
