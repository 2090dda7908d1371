/*
 * Fills a run's tables in place and later gives their memory back; releasing a second time does no
 * harm, since each step only empties what is there.
 */
#include "app/run_state.h"

int allocateRunState(RunState& run) {
  run.nodeTable.clear();
  run.nodeTable.resize(kNodeTableCapacity);
  run.nodeCount = 0;
  // -1 can be no table index.
  run.nodeIndex.slots.assign(NodeIndex::kSlots, -1);
  for (BusySeries& series : run.busy) series.fill(0);
  run.totals = NodeStats{};
  run.patternTotals = NodeStats{};
  return 0;
}

int releaseRunState(RunState& run) {
  run.nodeTable.clear();
  // clear alone would keep the capacity; this asks for the memory back.
  run.nodeTable.shrink_to_fit();
  run.nodeIndex.slots.clear();
  run.nodeIndex.slots.shrink_to_fit();
  run.settings.logPath.reset();
  run.settings.statPath.reset();
  run.settings.templatePath.reset();
  run.patternTotals.line.reset();
  run.badLine.reset();
  run.currentNode = nullptr;
  return 0;
}

void copySelectionState(const RunState& from, RunState& to) {
  to.workWindow = from.workWindow;
  to.timeGrid = from.timeGrid;
  to.clock = from.clock;
  to.periodStart = from.periodStart;
  to.periodEnd = from.periodEnd;
  to.lookbackStart = from.lookbackStart;
}
