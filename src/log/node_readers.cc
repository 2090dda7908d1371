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

constexpr size_t kLongestRecord = kHeaderSize + kSessionSize;

struct Reader {
  BlockRing* ring = nullptr;
  int consumer = 0;
  int share = 0;   // its own share, of `shares`
  int shares = 1;
  NodeShare* counts = nullptr;
  const std::atomic<bool>* quit = nullptr;  // set: leave the ring at once
};

// Counts the record at `header`, the `ordinal`th of the log, when it is a
// session of the reader's share or, by turns, another event; returns its
// size.
// `turn` is whose turn the next event other than a session is. The reader
// is read only: the threads' readers lie side by side in memory.
inline size_t countRecord(const Reader& reader, const uint8_t* header, uint64_t ordinal,
                          int& turn) {
  const uint8_t type = header[4];
  const uint8_t* payload = header + kHeaderSize;
  if (type == Incoming || type == Outgoing) {
    const uint64_t key = addressKey(NodeAddress{readU16(payload + kSessZone), readU16(payload + kSessNet),
                                                readU16(payload + kSessNode), readU16(payload + kSessPoint)});
    if (shareOf(key, reader.shares) == reader.share) {
      SessionInfo info = decodeSession(payload);
      Moment time = readU32(header);
      uint32_t duration = info.duration;
      if (selection::selectEventInline(reader.counts->run, time, duration)) {
        info.duration = duration;
        countInShare(*reader.counts, ordinal, type, time, duration, &info);
      }
    }
  } else if (type != Mark && type != ByteMark) {
    // Any share may book these: the series only add up.
    if (++turn == reader.shares) turn = 0;
    if (turn == reader.share) {
      Moment time = readU32(header);
      uint32_t duration = readU32(payload);
      if (selection::selectEventInline(reader.counts->run, time, duration)) {
        bookEvent(reader.counts->run, type, time, duration);
      }
    }
  }
  return kHeaderSize + payloadSize(type);
}

#if defined(__GNUC__)
__attribute__((flatten))
#endif
void* readNodes(void* argument) {
  const Reader reader = *static_cast<const Reader*>(argument);
  uint64_t ordinal = 0;
  int turn = 0;
  size_t tail = 0;  // unread bytes at the end of the block before
  bool holding = false;
  for (;;) {
    uint8_t* block = nullptr;
    size_t size = 0;
    if (reader.quit->load(std::memory_order_relaxed)) {
      leaveBlockRing(reader.ring, reader.consumer);
      return nullptr;
    }
    if (takeBlock(reader.ring, reader.consumer, &block, &size) != BlockEnd::kData) break;
    // The unread end of the block before stands in front of this one.
    if (holding) handBackBlock(reader.ring, reader.consumer);
    holding = true;
    const uint8_t* data = block - tail;
    const size_t length = tail + size;
    size_t pos = 0;
    while (length - pos >= kLongestRecord) pos += countRecord(reader, data + pos, ordinal++, turn);
    while (length - pos >= kHeaderSize &&
           length - pos >= kHeaderSize + payloadSize(data[pos + 4])) {
      pos += countRecord(reader, data + pos, ordinal++, turn);
    }
    tail = length - pos;
  }
  if (holding) handBackBlock(reader.ring, reader.consumer);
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

NodeReaders* startNodeReaders(RunState& run, BlockRing* ring, int firstConsumer, int count) {
  if (ring == nullptr || count < 1) return nullptr;
  std::unique_ptr<NodeReaders> readers(new (std::nothrow) NodeReaders);
  if (!readers) return nullptr;
  readers->shares.resize(static_cast<size_t>(count));
  readers->readers.resize(static_cast<size_t>(count));
  // Room for an even share and plenty to spare; only a log with more
  // nodes than the table holds can need more.
  const int32_t capacity = count == 1 ? kNodeLimit : kNodeLimit / count + 1024;
  for (int i = 0; i < count; ++i) {
    NodeShare& share = readers->shares[static_cast<size_t>(i)];
    if (prepareNodeShare(share, run, capacity) != 0) return nullptr;
    Reader& reader = readers->readers[static_cast<size_t>(i)];
    reader.ring = ring;
    reader.consumer = firstConsumer + i;
    reader.share = i;
    reader.shares = count;
    reader.counts = &share;
    reader.quit = &readers->quit;
  }
  readers->threads.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    pthread_t thread;
    if (pthread_create(&thread, nullptr, readNodes, &readers->readers[static_cast<size_t>(i)]) != 0) {
      // The ring goes on for the calling thread alone: the readers
      // started leave it, and those not started never join it.
      readers->quit.store(true);
      for (int j = i; j < count; ++j) leaveBlockRing(ring, firstConsumer + j);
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
