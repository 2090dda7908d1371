// After the log: series into percentages, the node sort and the totals.
#pragma once

#include "app/run_state.h"

// Every series value v becomes v * slotsPerHour / dayCount / 36. Needs
// dayCount > 0.
void busyToPercent(RunState& run);

// Sorts records 0..nodeCount-1 by zone, net, node, point; sets placed.
void sortNodeTable(RunState& run);

// Merges every node into Totals: each counter is the exact sum over the
// nodes.
void buildTotals(RunState& run);

// Adds the counters (kNodeCounters) of `source` into `dest` (exact sums; their low
// 32 bits are those of 32-bit additions) and, when both have a
// line, merges the lines cell by cell.
void mergeNodeStats(const NodeStats& source, NodeStats& dest);
