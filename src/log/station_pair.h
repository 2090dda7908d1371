// The counting thread's work on two threads ("stations") while node
// threads count the nodes and the series (NodeReaders): the stations take
// the blocks of a BlockRing by turns, station 0 on the calling thread.
//
// A station cannot know where the first record of its block begins until
// the block before has been walked through. It guesses: it walks from the
// block's first byte, which soon falls into step with the records (a walk
// from any offset meets the true record starts after a few records in any
// log seen), and selects and lists the records from a start some way in.
// When the block before is done, its true first record is known; the
// records up to the guessed start are walked from there, and if they end
// exactly at it the guess was right. Otherwise the block is done again
// from the true start. Either way every record is selected once.
//
// What depends on the order of all events (the day count and the
// bad-answer chain, countStationOrder) is counted from each block's notes
// of its selected events, block after block, by the station that did the
// block when its turn comes; the lists are published then, in order.
#pragma once

#include <cstddef>
#include <cstdint>

#include "app/run_state.h"
#include "log/block_ring.h"

// Where the stations stopped: the last block's memory from `pos` (a
// record that it does not hold whole, or nothing) to `end`, as offsets
// from its headroom, and the bytes of all blocks. `frame` is null when the
// ring had no block.
struct StationLeftover {
  const uint8_t* frame = nullptr;
  size_t pos = 0;
  size_t end = 0;
  uint64_t bytes = 0;
};

// Works through every block of `ring` (blocks of at most `blockSize`
// bytes) as consumer 0 on the calling thread and consumer `otherConsumer`
// on a thread of its own, listing for `shares` node threads, until the
// ring ends. The run's station counts (takeStationCounts) and BadLine are
// counted as one thread would count them. False, with nothing taken from
// the ring, when the thread or its memory cannot be had.
bool countOnStations(RunState& run, BlockRing* ring, size_t blockSize, int otherConsumer,
                     int shares, StationLeftover* leftover);
