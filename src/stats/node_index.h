// The open-addressing index from node address to NodeTable position. It
// only points into the table; the table alone keeps the insertion order.
#pragma once

#include <cstdint>
#include <vector>

#include "run/node_stats.h"

// True when the index has its fixed slot array (allocated with the table).
bool nodeIndexUsable(const NodeIndex& index);

// Table position of the address of addressKey `key`, or -1 when the index
// does not hold it. The index holds only positions of records of `table`.
int32_t nodeIndexFindKey(const NodeIndex& index, const std::vector<NodeStats>& table,
                         uint64_t key);

// The address's first probe slot. The position in it, read without touching
// the table, is right for most addresses: a good hint for prefetching.
const int32_t* nodeIndexHome(const NodeIndex& index, const NodeAddress& address);

// Records that `position` holds the address of addressKey `key`; the
// address must be new to the index, which has room for every record the
// table may ever use.
void nodeIndexInsert(NodeIndex& index, uint64_t key, int32_t position);

// Refills the index from records 0..count-1, after they have moved; their
// keys must be set.
void nodeIndexRebuild(NodeIndex& index, const std::vector<NodeStats>& table, int32_t count);

// True when the record holds exactly this address.
inline bool recordHolds(const NodeStats& record, const NodeAddress& address) {
  return record.key == addressKey(address);
}
