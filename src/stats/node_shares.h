// Counting on several threads. The nodes are shared out by a hash of their
// address; each NodeShare counts, in a run state of its own, the sessions of
// its own nodes with the whole per-session path (node counters, CRASH marks,
// node lines, the session series, busy and online time), and by turns the
// other events that book to a series (countUnorderedEvent), while the run
// itself counts what depends on the order of all events
// (RunState::sharedCounting). Merged afterwards, the nodes take their places
// in the order in which they first occurred, and the run holds exactly what
// counting every event on one thread gives.
#pragma once

#include <cstdint>
#include <vector>

#include "app/run_state.h"
#include "log/log_format.h"

struct NodeShare {
  RunState run;  // its own tables; of the rest only the settings are meaningful
  std::vector<uint64_t> firstSeen;  // per record: ordinal of its first event
};

// The share, of `shares`, that counts the node of addressKey `key`.
inline int shareOf(uint64_t key, int shares) {
  // The high half of another product than the index's, so that a share's
  // nodes still spread over all of its index; scaled, not divided.
  const uint64_t mixed = key * 0xD6E8FEB86659FD93ull;
  return static_cast<int>(((mixed >> 32) * static_cast<uint64_t>(shares)) >> 32);
}

// Readies `share` to count the nodes of `run` (settings, window, grid,
// period and local-time cache copied) with room for `capacity` records;
// a share needs more than that only when the run would take more nodes
// than its table holds.
void prepareNodeShare(NodeShare& share, const RunState& run, int32_t capacity);

// Counts one selected event of the share's nodes: recordEvent on the
// share's own run state. `ordinal` numbers the log's records in order.
void countInShare(NodeShare& share, uint64_t ordinal, uint8_t type, Moment start,
                  uint32_t duration, const SessionInfo* info);

// Moves the shares' nodes into the run's empty table, in the order of their
// first events, adds their series and sums (answers, dials, busy and online
// time), prints "Too many nodes..." once for each
// lookup that the run would have refused, and rebuilds the index. Returns
// false, changing nothing, when a share ran out of room before the table
// was full: its counts are then incomplete.
bool mergeNodeShares(RunState& run, std::vector<NodeShare>& shares);
