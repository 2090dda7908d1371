// The counting thread's work on several threads ("stations") while node
// threads count the nodes and the series (NodeReaders): the stations read
// the blocks of a BlockRing by turns, each into its own processor's cache,
// station 0 on the calling thread.
//
// A station cannot know where the first record of its block begins until
// the block before has been walked through. It guesses: it walks from the
// block's first byte, which soon falls into step with the records (in the
// logs tried, a walk from a wrong offset met the true record starts within
// a few hundred bytes, nearly always within 4 KiB), and selects and lists
// the records from a start that far in. When the block before is done,
// its true first record is known; the records up to the guessed start are
// walked from there, and if they end exactly at it the guess was right.
// Otherwise the rest of the block is done again from the true records.
// Either way every record is counted once.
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

// Counting threads at most.
constexpr int kMaxStations = 4;

// Reads and works through every block of `ring` (opened by openBlockRing,
// blocks of `blockSize` bytes) on `stations` threads, the calling thread
// and stations - 1 threads of their own, block n on station n % stations,
// listing for `shares` node threads, until the file ends. The run's
// station counts (takeStationCounts) and BadLine are counted as one thread
// would count them; the ring is closed for reading (closeBlockReading).
// Without threads the calling thread does all blocks. False, with nothing
// read, when the memory cannot be had.
bool countOnStations(RunState& run, BlockRing* ring, size_t blockSize, int stations,
                     int shares, StationLeftover* leftover);
