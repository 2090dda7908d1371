// What the thread that walks the log does with the whole records of a
// buffer: counts each selected event itself (countRecords), or counts what
// follows log order and lists the rest for the node threads (listRecords).
// Both select and clip each record once, in log order.
#pragma once

#include <cstdint>

#include "log/block_ring.h"
#include "run/run_state.h"

// Selects and counts (recordEvent) every whole record from `p` on; returns
// where the first record that is not whole before `limit` begins.
const uint8_t* countRecords(RunState& run, const uint8_t* p, const uint8_t* limit);

// The lists of one block being filled by listRecords: each selected
// session goes to the share of its node (shareOf), each other selected
// event with sums to count to the shares in `turns` by turns (planTurns);
// Mark and ByteMark, which have none, to no share. `next[share]` is where
// the share's next entry goes, from `first[share]` on.
struct ShareLists {
  int shares = 0;
  int turns[kMaxNodeThreads] = {};
  int turnCount = 1;  // share 0 alone until planTurns
  int turn = 0;  // the place in `turns` of the next event that is not a session
  ListEntry* first[kMaxNodeThreads] = {};
  ListEntry* next[kMaxNodeThreads] = {};
};

// Plans the turns of the next block from the lengths of the lists of the
// block before (all zero before the first): every share but the one whose
// list was longest, so that the share of the busiest nodes gets none of
// the events without a node; every share when there is only one or no list
// was longer than another. Any plan gives the same counts: the sums add
// up alike on every share.
void planTurns(ShareLists& lists, const uint32_t* listed);

// Selects every whole record from `p` on, counts its order-dependent part
// (countInOrder) and lists it, with its clipped start and duration, as an
// offset from `base`; returns as countRecords.
const uint8_t* listRecords(RunState& run, ShareLists& lists, const uint8_t* base,
                           const uint8_t* p, const uint8_t* limit);
