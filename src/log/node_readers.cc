#include "log/node_readers.h"

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <new>
#include <vector>

#include "log/log_format.h"
#include "log/selection.h"
#include "stats/accumulate.h"
#include "stats/node_shares.h"

namespace {

// A share with this many nodes has them beyond the processor's nearest
// caches: their memory is prefetched.
constexpr int32_t kPrefetchFromShareNodes = 512;

struct Reader {
  BlockRing* ring = nullptr;
  int consumer = 0;
  int share = 0;  // the share whose listed records it counts
  NodeShare* counts = nullptr;
  const std::atomic<bool>* quit = nullptr;  // set: leave the ring at once
};

// Counts the record at `header`, listed for the reader's share: a session
// of its nodes or an event that books to a series. `ordinal` grows with
// the record's place in the log.
inline void countRecord(const Reader& reader, const uint8_t* header, uint64_t ordinal) {
  const uint8_t type = header[4];
  const uint8_t* payload = header + kHeaderSize;
  Moment time = readU32(header);
  RunState& run = reader.counts->run;
  if (type == Incoming || type == Outgoing) {
    SessionInfo info = decodeSession(payload);
    uint32_t duration = info.duration;
    // Selected by the counting thread already: this gives the clipped time.
    if (selection::selectEventInline(run, time, duration)) {
      info.duration = duration;
      countInShare(*reader.counts, ordinal, type, time, duration, &info);
    }
  } else {
    uint32_t duration = readU32(payload);
    if (selection::selectEventInline(run, time, duration)) {
      countUnorderedEvent(run, type, time, duration);
    }
  }
}

#if defined(__GNUC__)
__attribute__((flatten))
#endif
void* readNodes(void* argument) {
  const Reader reader = *static_cast<const Reader*>(argument);
  for (;;) {
    if (reader.quit->load(std::memory_order_relaxed)) break;
    uint8_t* block = nullptr;
    const uint32_t* list = nullptr;
    size_t count = 0;
    uint64_t number = 0;
    if (takeListedBlock(reader.ring, reader.consumer, reader.share, &block, &list, &count,
                        &number) != BlockEnd::kData) {
      break;
    }
    const uint8_t* base = block - kBlockHeadroom;
    for (size_t first = 0; first < count; first += kPrefetchBatch) {
      const size_t last = std::min(count, first + kPrefetchBatch);
      // With many nodes, the memory of a batch's nodes is asked for at
      // once, so that it arrives together.
      if (reader.counts->run.nodeCount >= kPrefetchFromShareNodes) {
        NodeAddress addresses[kPrefetchBatch];
        int sessions = 0;
        for (size_t i = first; i < last; ++i) {
          const uint8_t* header = base + list[i];
          if (header[4] != Incoming && header[4] != Outgoing) continue;
          addresses[sessions++] = addressOfKey(readSessionKey(header + kHeaderSize));
        }
        prefetchSessions(reader.counts->run, addresses, sessions);
      }
      for (size_t i = first; i < last; ++i) {
        countRecord(reader, base + list[i], number << kListOffsetBits | list[i]);
      }
    }
    handBackBlock(reader.ring, reader.consumer);
  }
  leaveBlockRing(reader.ring, reader.consumer);
  return nullptr;
}

}  // namespace

struct NodeReaders {
  std::vector<NodeShare> shares;
  std::vector<Reader> readers;  // read only once their threads run
  std::vector<pthread_t> threads;  // those started
  std::atomic<bool> quit{false};
};

namespace {

void joinAll(NodeReaders& readers) {
  for (pthread_t thread : readers.threads) pthread_join(thread, nullptr);
  readers.threads.clear();
}

}  // namespace

NodeReaders* startNodeReaders(RunState& run, BlockRing* ring, int count) {
  if (ring == nullptr || count < 1 || count > kMaxNodeReaders) return nullptr;
  std::unique_ptr<NodeReaders> readers(new (std::nothrow) NodeReaders);
  if (!readers) return nullptr;
  readers->shares.resize(static_cast<size_t>(count));
  readers->readers.resize(static_cast<size_t>(count));
  // Room for an even share and plenty to spare; only a log with more
  // nodes than the table holds can need more.
  const int32_t capacity = count == 1 ? kNodeLimit : kNodeLimit / count + 1024;
  for (int i = 0; i < count; ++i) {
    NodeShare& share = readers->shares[static_cast<size_t>(i)];
    prepareNodeShare(share, run, capacity);
    Reader& reader = readers->readers[static_cast<size_t>(i)];
    reader.ring = ring;
    reader.consumer = 1 + i;
    reader.share = i;
    reader.counts = &share;
    reader.quit = &readers->quit;
  }
  readers->threads.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    pthread_t thread;
    Reader* reader = &readers->readers[static_cast<size_t>(i)];
    if (pthread_create(&thread, nullptr, readNodes, reader) != 0) {
      // The ring goes on for the calling thread alone, without lists: the
      // readers started leave it, and those not started never join it.
      readers->quit.store(true);
      endLists(ring);
      for (int j = i; j < count; ++j) leaveBlockRing(ring, 1 + j);
      joinAll(*readers);
      return nullptr;
    }
    readers->threads.push_back(thread);
  }
  run.sharedCounting = true;
  return readers.release();
}

bool finishNodeReaders(NodeReaders* readers, RunState& run) {
  joinAll(*readers);
  run.sharedCounting = false;
  const bool merged = mergeNodeShares(run, readers->shares);
  delete readers;
  return merged;
}

void abandonNodeReaders(NodeReaders* readers, RunState& run) {
  if (readers == nullptr) return;
  joinAll(*readers);
  run.sharedCounting = false;
  delete readers;
}
