// After the log: series into percentages, the node sort and the totals.
#pragma once

#include "run/run_state.h"

// busyPercent from busySlotSeconds, which it leaves as they are: each
// slot's seconds v as v * slotsPerHour / dayCount / 36, for the slots of
// the day (24 x slotsPerHour, taken as 1..6); other cells 0. Without days
// (dayCount 0) it does nothing.
void busyToPercent(RunCounts& counts, const TimeGrid& grid);

// Sorts records 0..nodeCount-1 by zone, net, node, point, and records of
// equal addresses by their places before; rebuilds the index.
void sortNodeTable(RunCounts& counts);

// Merges every node into Totals: each counter is the exact sum over the
// nodes.
void buildTotals(RunCounts& counts);

// Adds the counters (kNodeCounters) of `source` into `dest` (exact sums; their low
// 32 bits are those of 32-bit additions) and, when both have a
// line, merges the lines cell by cell.
void mergeNodeStats(const NodeStats& source, NodeStats& dest);
