/*
 * Counts separate sets of nodes in run states of their own and joins them into one run.
 * countInShare notes in firstSeen the ordinal at which each record was appended, so both lists
 * keep the same positions. mergeNodeShares orders all records by these ordinals, moves them into
 * the run's table and then adds up the sums and day rows.
 */
#include "stats/node_shares.h"

#include <algorithm>
#include <cstdio>

#include "run/messages.h"
#include "stats/accumulate.h"
#include "stats/day_counts.h"
#include "stats/node_index.h"

void prepareNodeShare(NodeShare& share, const RunState& run) {
  RunState& own = share.run;
  own.settings.crashSeconds = run.settings.crashSeconds;
  own.timeGrid = run.timeGrid;
  // Refusals are only counted in tooManyNodes here; mergeNodeShares prints them.
  own.deferTooManyNodes = true;
  own.nodeTable.clear();
  own.nodeTable.reserve(static_cast<size_t>(kNodeLimit));
  own.nodeIndex.slots.assign(NodeIndex::kSlots, -1);
  share.firstSeen.clear();
  prepareShareDays(own.days, run.days);
  share.firstSeen.reserve(static_cast<size_t>(kNodeLimit));
}

void countInShare(NodeShare& share, uint64_t ordinal, uint8_t type, Moment start,
                  uint32_t duration, const SessionInfo* info) {
  const EventSlot place = placeEvent(share.run, type, start, duration);
  countSums(share.run, place, type, start, duration);
  const int32_t before = share.run.nodeCount;
  countNode(share.run, place, type, start, duration, info);
  // A changed nodeCount means that countNode has just appended a record, which gets this event's
  // ordinal.
  if (share.run.nodeCount != before) share.firstSeen.push_back(ordinal);
  // Must follow countNode, whose refusedSession and crashed marks it reads and clears.
  countDayEvent(share.run.days, type, start, duration, info);
}

void mergeNodeShares(RunState& run, std::vector<NodeShare>& shares) {
  uint64_t refused = 0;
  size_t total = 0;
  for (const NodeShare& share : shares) {
    refused += share.run.tooManyNodes;
    total += static_cast<size_t>(share.run.nodeCount);
  }
  struct Entry {
    uint64_t firstSeen;
    int share;
    int32_t position;
  };
  std::vector<Entry> order;
  order.reserve(total);
  for (int s = 0; s < static_cast<int>(shares.size()); ++s) {
    const NodeShare& share = shares[static_cast<size_t>(s)];
    for (int32_t i = 0; i < share.run.nodeCount; ++i) {
      order.push_back({share.firstSeen[static_cast<size_t>(i)], s, i});
    }
  }
  // Each share meets its nodes in log order, so its own entries are
  // already in order, and the sort merely interleaves the shares.
  const auto before = [](const Entry& a, const Entry& b) { return a.firstSeen < b.firstSeen; };
  auto from = order.begin();
  for (const NodeShare& share : shares) {
    const auto to = from + share.run.nodeCount;
    // Everything before `from` is already in order: ordinals 1 5 from one share and 2 3 from the
    // next become 1 2 3 5.
    if (from != order.begin()) std::inplace_merge(order.begin(), from, to, before);
    from = to;
  }
  // Only a share whose entries were out of order leaves them unsorted.
  if (!std::is_sorted(order.begin(), order.end(), before)) {
    std::sort(order.begin(), order.end(), before);
  }
  const int32_t room = std::min<int32_t>(kNodeLimit, static_cast<int32_t>(run.nodeTable.size()));
  int32_t placed = 0;
  for (const Entry& entry : order) {
    RunState& own = shares[static_cast<size_t>(entry.share)].run;
    NodeStats& record = own.nodeTable[static_cast<size_t>(entry.position)];
    if (placed < room) {
      run.nodeTable[static_cast<size_t>(placed++)] = std::move(record);
    } else {
      // A node left without a place after 4 lookups adds 4 messages.
      refused += record.lookups;  // counting alone prints the message at each
    }
  }
  run.nodeCount = placed;
  if (nodeIndexUsable(run.nodeIndex)) nodeIndexRebuild(run.nodeIndex, run.nodeTable, placed);
  for (const NodeShare& share : shares) {
    // The cast limits the addition to the sums; the counts that the log-walking thread made in
    // `run` stay as they are.
    static_cast<EventSums&>(run) += share.run;
    addDayCounts(run.days, share.run.days);
  }
  for (uint64_t i = 0; i < refused; ++i) printMessage("\nERROR: Too many nodes...\n");
}
