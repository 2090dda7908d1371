#include "stats/node_threads.h"

#include <algorithm>

#include "log/log_format.h"
#include "log/record.h"
#include "stats/accumulate.h"

namespace {

// A share with this many nodes has them beyond the processor's nearest
// caches: their memory is prefetched.
constexpr int32_t kPrefetchFromShareNodes = 512;

// Hints the memory of the listed records [first, last).
void prefetchRecords(const uint8_t* base, const ListEntry* list, size_t first, size_t last) {
  for (size_t i = first; i < last; ++i) {
    const uint8_t* record = base + listedOffset(list[i]);
#if defined(__GNUC__)
    __builtin_prefetch(record);
    __builtin_prefetch(record + kLongestRecord - 1);
#else
    (void)record;
#endif
  }
}

void countEntry(NodeShare& share, const uint8_t* base, const ListEntry& entry, uint64_t block) {
  const uint8_t type = listedType(entry);
  const uint64_t ordinal = listedOrdinal(block, entry);
  share.run.days.refusedSession = listedRefused(entry);
  if (type == event::Incoming || type == event::Outgoing) {
    SessionInfo info = decodeSession(recordPayload(base + listedOffset(entry)));
    info.duration = entry.duration;  // the clipped one
    countInShare(share, ordinal, type, entry.start, entry.duration, &info);
  } else {
    countInShare(share, ordinal, type, entry.start, entry.duration, nullptr);
  }
}

#if defined(__GNUC__)
__attribute__((flatten))
#endif
void* countShare(void* argument) {
  const NodeThreads::Work self = *static_cast<const NodeThreads::Work*>(argument);
  NodeShare& share = *self.counts;
  const uint8_t* base = nullptr;
  const ListEntry* list = nullptr;
  size_t count = 0;
  uint64_t block = 0;
  while (takeListedBlock(self.ring, self.share, &base, &list, &count, &block)) {
    prefetchRecords(base, list, 0, std::min<size_t>(count, kPrefetchBatch));
    for (size_t first = 0; first < count; first += kPrefetchBatch) {
      const size_t last = std::min(count, first + kPrefetchBatch);
      // The records of the next batch are asked for while this one is
      // counted: they were written on other processors.
      prefetchRecords(base, list, last, std::min(count, last + kPrefetchBatch));
      // With many nodes, the memory of a batch's nodes is asked for at
      // once, so that it arrives together.
      if (share.run.nodeCount >= kPrefetchFromShareNodes) {
        NodeAddress addresses[kPrefetchBatch];
        int sessions = 0;
        for (size_t i = first; i < last; ++i) {
          const uint8_t type = listedType(list[i]);
          if (type != event::Incoming && type != event::Outgoing) continue;
          addresses[sessions++] = addressOfKey(readSessionKey(recordPayload(base + listedOffset(list[i]))));
        }
        prefetchSessions(share.run, addresses, sessions);
      }
      for (size_t i = first; i < last; ++i) countEntry(share, base, list[i], block);
    }
    handBackBlock(self.ring, self.share);
  }
  return nullptr;
}

}  // namespace

bool startNodeThreads(NodeThreads& threads, BlockRing* ring, std::vector<NodeShare>& shares) {
  const int count = static_cast<int>(std::min<size_t>(shares.size(), kMaxNodeThreads));
  threads.started = 0;
  for (int i = 0; i < count; ++i) {
    threads.work[i] = {ring, i, &shares[static_cast<size_t>(i)]};
    if (pthread_create(&threads.threads[i], nullptr, countShare, &threads.work[i]) != 0) {
      return false;
    }
    threads.started = i + 1;
  }
  return count == static_cast<int>(shares.size());
}

void joinNodeThreads(NodeThreads& threads) {
  for (int i = 0; i < threads.started; ++i) pthread_join(threads.threads[i], nullptr);
  threads.started = 0;
}
