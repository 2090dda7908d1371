// Threads that count the nodes and book the series while the calling
// thread counts everything else. The calling thread (consumer 0 of a
// BlockRing) lists, per block, the selected records of each share: the
// sessions of the share's nodes and, by turns, the events that book to a
// series; each thread counts one share's lists.
#pragma once

#include <cstdint>

#include "app/run_state.h"
#include "log/block_ring.h"

// Node threads at most.
constexpr int kMaxNodeReaders = 6;

// A list entry is the record's offset from its block's headroom, below
// 2^kListOffsetBits: blocks must be smaller than that.
constexpr int kListOffsetBits = 24;
constexpr size_t kLargestListedBlock = (size_t{1} << kListOffsetBits) - kBlockHeadroom;

struct NodeReaders;

// Starts `count` threads (at most kMaxNodeReaders) on consumers 1.. of
// `ring` and its lists 0.., and sets run.sharedCounting. Null, changing
// nothing, when the memory or the threads cannot be had.
NodeReaders* startNodeReaders(RunState& run, BlockRing* ring, int count);

// Once the lists have ended: waits for the threads, clears
// run.sharedCounting and merges the shares into the run (see
// mergeNodeShares). Frees the readers. False when the merge was refused;
// the run's counts are then incomplete.
bool finishNodeReaders(NodeReaders* readers, RunState& run);

// Waits for the threads of a ring that has been halted and frees the
// readers; their counts are lost.
void abandonNodeReaders(NodeReaders* readers, RunState& run);
