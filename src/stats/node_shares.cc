#include "stats/node_shares.h"

#include <algorithm>
#include <cstdio>

#include "app/messages.h"
#include "stats/accumulate.h"
#include "stats/node_index.h"

void prepareNodeShare(NodeShare& share, const RunState& run, int32_t capacity) {
  RunState& own = share.run;
  own.settings.crashSeconds = run.settings.crashSeconds;
  // The timeGrid for the slots, the rest for selecting the listed records.
  copySelectionState(run, own);
  own.nodeLimit = std::clamp<int32_t>(capacity, 1, kNodeLimit);
  own.deferTooManyNodes = true;
  // Reserved, not sized: only the records in use take memory.
  own.nodeTable.clear();
  own.nodeTable.reserve(static_cast<size_t>(own.nodeLimit));
  own.nodeIndex.slots.assign(NodeIndex::kSlots, -1);
  share.firstSeen.clear();
  share.firstSeen.reserve(static_cast<size_t>(own.nodeLimit));
}

void countInShare(NodeShare& share, uint64_t ordinal, uint8_t type, Moment start,
                  uint32_t duration, const SessionInfo* info) {
  const int32_t before = share.run.nodeCount;
  recordEvent(share.run, type, start, duration, info);
  if (share.run.nodeCount != before) share.firstSeen.push_back(ordinal);
}

bool mergeNodeShares(RunState& run, std::vector<NodeShare>& shares) {
  uint64_t refused = 0;
  size_t total = 0;
  for (const NodeShare& share : shares) {
    // A share that refused a node while the table could still have taken
    // it has lost that node's counts.
    if (share.run.tooManyNodes != 0 && share.run.nodeLimit < kNodeLimit) return false;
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
      refused += record.lookups;  // each of them printed the message
    }
  }
  run.nodeCount = placed;
  if (nodeIndexUsable(run.nodeIndex)) nodeIndexRebuild(run.nodeIndex, run.nodeTable, placed);
  for (const NodeShare& share : shares) {
    // The sums that go with the sessions and the series.
    addWrapped(run.answerCount, static_cast<uint32_t>(share.run.answerCount));
    addWrapped(run.dialCount, static_cast<uint32_t>(share.run.dialCount));
    addWrapped(run.busySeconds, static_cast<uint32_t>(share.run.busySeconds));
    addWrapped(run.onlineSeconds, static_cast<uint32_t>(share.run.onlineSeconds));
    for (int kind = 0; kind < kBusyKinds; ++kind) {
      for (int slot = 0; slot < kLineCells; ++slot) {
        addWrapped(run.busy[kind][slot], static_cast<uint32_t>(share.run.busy[kind][slot]));
      }
    }
  }
  for (uint64_t i = 0; i < refused; ++i) printMessage("\nERROR: Too many nodes...\n");
  return true;
}
