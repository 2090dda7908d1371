// What the thread that walks the log does with the whole records of a
// buffer: counts each selected event itself (countRecords), or counts what
// follows log order and lists the rest for the node threads (listRecords).
// Both select and clip each record once, in log order.
#pragma once

#include <cstdint>

#include "app/run_state.h"
#include "log/block_ring.h"

// Selects and counts (recordEvent) every whole record from `p` on; returns
// where the first record that is not whole before `limit` begins.
const uint8_t* countRecords(RunState& run, const uint8_t* p, const uint8_t* limit);

// The lists of one block being filled by listRecords: each selected
// session goes to the share of its node (shareOf), each other selected
// event with sums to count to the shares by turns; Mark and ByteMark,
// which have none, to no share. `next[share]` is where the share's next
// entry goes, from `first[share]` on.
struct ShareLists {
  int shares = 0;
  int turn = 0;  // the share of the next event that is not a session
  ListEntry* first[kMaxNodeThreads] = {};
  ListEntry* next[kMaxNodeThreads] = {};
};

// Selects every whole record from `p` on, counts its order-dependent part
// (countInOrder) and lists it, with its clipped start and duration, as an
// offset from `base`; returns as countRecords.
const uint8_t* listRecords(RunState& run, ShareLists& lists, const uint8_t* base,
                           const uint8_t* p, const uint8_t* limit);
