// The open-addressing index from node address to NodeTable position. It
// only points into the table; the table alone keeps the insertion order.
#pragma once

#include <cstdint>
#include <vector>

#include "stats/node_stats.h"

// True when the index has its fixed slot array (allocated with the table).
bool nodeIndexUsable(const NodeIndex& index);

// Table position of the address, or -1 when the index does not hold it.
int32_t nodeIndexFind(const NodeIndex& index, const std::vector<NodeStats>& table,
                      const NodeAddress& address);

// The position in the address's first probe slot, read without touching the
// table: right for most addresses, so a good hint for prefetching only.
int32_t nodeIndexPeek(const NodeIndex& index, const NodeAddress& address);

// Address of the address's first probe slot, for prefetching.
const int32_t* nodeIndexHome(const NodeIndex& index, const NodeAddress& address);

// Records that `position` holds `address`; the address must be new to the
// index, which has room for every record the table may ever use.
void nodeIndexInsert(NodeIndex& index, const NodeAddress& address, int32_t position);

// Refills the index from records 0..count-1, after they have moved.
void nodeIndexRebuild(NodeIndex& index, const std::vector<NodeStats>& table, int32_t count);

// True when the record holds exactly this address.
inline bool recordHolds(const NodeStats& record, const NodeAddress& address) {
  return record.zone == address.zone && record.net == address.net &&
         record.node == address.node && record.point == address.point;
}
