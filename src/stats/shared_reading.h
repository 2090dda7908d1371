// Reading the log with threads: a reading thread fills a BlockRing, this
// thread walks the blocks in order, selects and clips each record and
// counts what follows log order, and node threads, when there are any,
// count the sums and the nodes of the records it lists for them. The
// thread that calls readShared is the counting thread.
//
// What the threads share: the run state is the counting thread's alone
// (the node threads never touch it); each NodeShare is its node thread's
// from its start (pthread_create orders the preparation before it) to its
// join (which orders its counts before the merge); the blocks and lists
// pass between them through the ring, as block_ring.h states.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "log/record.h"
#include "run/run_state.h"
#include "stats/node_shares.h"

// Where a reading stopped: the bytes read after its last whole record
// (fewer than a record: the start of one the next reading completes), and
// the bytes read from the file in all.
struct ReadCarry {
  uint8_t bytes[kLongestRecord] = {};
  size_t size = 0;
  uint64_t offset = 0;
};

enum class SharedEnd { kEndOfFile, kReadError, kHalted, kNotStarted };

// Reads `fd` from its start in blocks of `blockSize` bytes until read(2)
// gives 0 (kEndOfFile) or fails (kReadError), or the ring was halted
// before the file's end (kHalted: what was read is not known, the log must
// not be read on from `carry`), with one node thread per
// share (none: this thread counts everything, as recordEvent). The shares
// then hold their counts, for mergeNodeShares; the file's offset lies
// after the bytes read, and `carry` holds what follows the last whole
// record. kNotStarted when the ring or a thread could not be had: nothing
// was read or counted.
SharedEnd readShared(RunState& run, int fd, size_t blockSize, std::vector<NodeShare>& shares,
                     ReadCarry* carry);
