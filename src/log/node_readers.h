// Threads that count the sessions' nodes while the calling thread counts
// everything else. Each reads every block of a BlockRing as a consumer of
// its own, walks the records exactly as the calling thread does, and
// counts the selected sessions of one NodeShare.
#pragma once

#include "app/run_state.h"
#include "log/block_ring.h"

struct NodeReaders;

// Starts `count` threads on consumers firstConsumer.. of `ring`, whose
// blocks start at the first record of the log, and sets
// run.sharedCounting. Null, changing nothing, when the memory or the
// threads cannot be had.
NodeReaders* startNodeReaders(RunState& run, BlockRing* ring, int firstConsumer, int count);

// Once the ring has ended: waits for the threads, which stop before the
// first record that the ring did not deliver whole, clears
// run.sharedCounting and merges the shares into the run (see
// mergeNodeShares). Frees the readers. False when the merge was refused;
// the run's counts are then incomplete.
bool finishNodeReaders(NodeReaders* readers, RunState& run);

// Waits for the threads of a ring that has been halted and frees the
// readers; their counts are lost.
void abandonNodeReaders(NodeReaders* readers, RunState& run);
