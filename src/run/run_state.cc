#include "run/run_state.h"

void allocateRunState(RunState& run) {
  run.nodeTable.clear();
  run.nodeTable.resize(kNodeTableCapacity);
  run.nodeCount = 0;
  run.nodeIndex.slots.assign(NodeIndex::kSlots, -1);
  static_cast<OrderedCounts&>(run) = OrderedCounts{};
  static_cast<EventSums&>(run) = EventSums{};
  run.busyPercent = {};
  run.totals = NodeStats{};
  run.patternTotals = NodeStats{};
}

void releaseRunState(RunState& run) {
  run.nodeTable.clear();
  run.nodeTable.shrink_to_fit();
  run.nodeIndex.slots.clear();
  run.nodeIndex.slots.shrink_to_fit();
  run.settings.logPath.reset();
  run.settings.statPath.reset();
  run.settings.templatePath.reset();
  run.patternTotals.line.reset();
  run.badLine.reset();
  run.badCounts.reset();
  run.currentNode = nullptr;
}
