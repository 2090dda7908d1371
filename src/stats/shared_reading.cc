#include "stats/shared_reading.h"

#include <cstring>

#include "log/block_ring.h"
#include "stats/node_threads.h"
#include "stats/record_counting.h"

namespace {

// Walks the ring's blocks in order until the reading ends. A record cut at
// a block's end is whole in the next block, whose headroom repeats the cut
// bytes: the walk goes on there from `data - tail`.
BlockEnd walkBlocks(RunState& run, BlockRing* ring, int shares, ReadCarry* carry) {
  ShareLists lists;
  lists.shares = shares;
  uint32_t counts[kMaxNodeThreads] = {};  // the lengths of the last block's lists
  for (;;) {
    uint8_t* data = nullptr;
    size_t size = 0;
    const BlockEnd got = takeBlock(ring, &data, &size);
    if (got != BlockEnd::kData) return got;
    const uint8_t* base = data - kBlockHeadroom;
    const uint8_t* limit = data + size;
    const uint8_t* from = data - carry->size;
    const uint8_t* rest;
    if (shares == 0) {
      rest = countRecords(run, from, limit);
    } else {
      for (int share = 0; share < shares; ++share) {
        lists.first[share] = lists.next[share] = shareList(ring, share);
      }
      planTurns(lists, counts);
      rest = listRecords(run, lists, base, from, limit);
    }
    // The block is handed on below and may be read over: its rest is
    // kept, for the end of the reading.
    carry->size = static_cast<size_t>(limit - rest);
    std::memcpy(carry->bytes, rest, carry->size);
    carry->offset += size;
    for (int share = 0; share < shares; ++share) {
      counts[share] = static_cast<uint32_t>(lists.next[share] - lists.first[share]);
    }
    publishLists(ring, counts);
  }
}

}  // namespace

SharedEnd readShared(RunState& run, int fd, size_t blockSize, std::vector<NodeShare>& shares,
                     ReadCarry* carry) {
  const int count = static_cast<int>(shares.size());
  BlockRing* ring = newBlockRing(fd, blockSize, count);
  if (ring == nullptr) return SharedEnd::kNotStarted;
  NodeThreads threads;
  // The node threads wait for lists until the ring is halted or the lists
  // end; the reading thread starts last, so that nothing has been read
  // when a thread cannot be had.
  if (!startNodeThreads(threads, ring, shares) || !startReading(ring)) {
    haltBlockRing(ring);
    joinNodeThreads(threads);
    stopBlockRing(ring);
    return SharedEnd::kNotStarted;
  }
  *carry = ReadCarry{};
  const BlockEnd end = walkBlocks(run, ring, count, carry);
  endLists(ring);
  joinNodeThreads(threads);
  stopBlockRing(ring);
  switch (end) {
    case BlockEnd::kReadError: return SharedEnd::kReadError;
    case BlockEnd::kHalted: return SharedEnd::kHalted;
    case BlockEnd::kData:
    case BlockEnd::kEndOfFile: break;
  }
  return SharedEnd::kEndOfFile;
}
