/*
 * Sets a run's counts to their starting values, and later frees its tables, lines and paths.
 */
#include "run/run_state.h"

void allocateRunCounts(RunCounts& counts) {
  // Cleared first because resize alone would keep the old records' values.
  counts.nodeTable.clear();
  counts.nodeTable.resize(kNodeTableCapacity);
  counts.nodeCount = 0;
  counts.nodeIndex.slots.assign(NodeIndex::kSlots, -1);
  // Each cast assigns one base only, leaving members such as `badLine` and `days` untouched.
  static_cast<OrderedCounts&>(counts) = OrderedCounts{};
  static_cast<EventSums&>(counts) = EventSums{};
  counts.busyPercent = {};
  counts.totals = NodeStats{};
}

void releaseRunState(RunState& run) {
  run.counts.nodeTable.clear();
  run.counts.nodeTable.shrink_to_fit();
  run.counts.nodeIndex.slots.clear();
  run.counts.nodeIndex.slots.shrink_to_fit();
  run.settings.logPath.reset();
  run.settings.statPath.reset();
  run.settings.templatePath.reset();
  run.counts.badLine.reset();
  run.counts.badCounts.reset();
}
