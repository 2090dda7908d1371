// Counting the nodes on several threads. The nodes are shared out by a hash
// of their address; each NodeShare counts, in a run state of its own, the
// sessions of its own nodes (countNode) and the sums of the events it is
// given (countSums), while the thread that walks the log counts what
// follows the order of all events (countInOrder). Merged afterwards, the
// nodes take their places in the order in which they first occurred, and
// the run holds exactly what counting every event on one thread gives.
#pragma once

#include <cstdint>
#include <vector>

#include "log/log_format.h"
#include "run/run_state.h"

struct NodeShare {
  RunState run;  // its own tables, clock and sums; of the settings only the grid and CRASH
  std::vector<uint64_t> firstSeen;  // per record: ordinal of its first event
};

// The share, of `shares`, that counts the node of addressKey `key`.
inline int shareOf(uint64_t key, int shares) {
  // The high half of another product than the index's, so that a share's
  // nodes still spread over all of its index; scaled, not divided.
  const uint64_t mixed = key * 0xD6E8FEB86659FD93ull;
  return static_cast<int>(((mixed >> 32) * static_cast<uint64_t>(shares)) >> 32);
}

// Readies `share` to count the nodes of `run`: the time grid and CRASH
// setting copied, a table with room for every node the run's table may
// take (reserved, so only the records in use take memory).
void prepareNodeShare(NodeShare& share, const RunState& run);

// Counts the sums and the node of one selected event, given its clipped
// start and duration. `ordinal` grows with the record's place in the log.
void countInShare(NodeShare& share, uint64_t ordinal, uint8_t type, Moment start,
                  uint32_t duration, const SessionInfo* info);

// Moves the shares' nodes into the run's empty table, in the order of their
// first events, adds their sums (EventSums +=), prints "Too many nodes..."
// once for each lookup that the run would have refused, and rebuilds the
// index. A share refuses a node only when it holds kNodeLimit nodes, and
// then the run's table, which would have met all of them first, is full.
void mergeNodeShares(RunState& run, std::vector<NodeShare>& shares);
