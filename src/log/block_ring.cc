#include "log/block_ring.h"

#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>

namespace {

// Blocks being read and worked through, by one thread or by several side
// by side, and those the node threads have yet to hand back: consumers
// that work at different speeds may lie a few blocks apart.
constexpr uint64_t kBlocks = 8;

// A thread that finds nothing to do spins this many times (about 200 us,
// somewhat more than a block takes to read) before it sleeps: waking a
// sleeping thread takes longer than a block takes to read or to work
// through, and every stage would then wait on the wake-ups of the others.
constexpr int kSpins = 8000;

inline void spinPause() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

struct alignas(64) Consumer {
  std::atomic<uint64_t> returned{0};  // blocks handed back
  uint64_t taken = 0;                 // blocks taken; the consumer's own
};

}  // namespace

struct BlockRing {
  int fd = -1;
  size_t blockSize = 0;
  std::unique_ptr<uint8_t[]> storage;  // kBlocks of kBlockHeadroom + blockSize
  size_t sizes[kBlocks] = {};          // written before `filled` passes them
  // Blocks are counted from 0; block n lives in storage slot n % kBlocks.
  alignas(64) std::atomic<uint64_t> filled{0};  // blocks the thread has read
  std::unique_ptr<Consumer[]> consumers;
  int consumerCount = 0;
  // Lists: per slot and share, listCapacity entries; `listed` blocks are
  // published.
  int listShares = 0;
  size_t listCapacity = 0;
  std::unique_ptr<uint32_t[]> lists;
  std::unique_ptr<uint32_t[]> listCounts;  // per slot and share
  alignas(64) std::atomic<uint64_t> listed{0};
  std::atomic<bool> listsEnded{false};
  BlockEnd end = BlockEnd::kData;     // how the reading stopped; written before `stopped`
  std::atomic<bool> stopped{false};   // the threads read no more
  std::atomic<bool> stop{false};      // asked to stop
  // Read by the consumers (openBlockRing): block n comes from offset
  // `start` + n * blockSize; blocks from `endAt` on are dropped. Block n's
  // lists are published with the offset of block n + 1's first record.
  bool threadRuns = false;
  off_t start = 0;
  std::atomic<uint64_t> endAt{UINT64_MAX};
  size_t nextFirst[kBlocks] = {};
  // Sleeping is under the mutex; a thread that changes what a sleeper waits
  // for wakes the sleepers when there are any.
  std::atomic<int> sleepers{0};
  std::mutex mutex;
  std::condition_variable changed;
  pthread_t thread{};

  uint8_t* slot(uint64_t n) {
    return storage.get() + (n % kBlocks) * (kBlockHeadroom + blockSize) + kBlockHeadroom;
  }

  // True when the slot of block `filled` is no consumer's any more.
  bool slotFree() const { return slotFreeFor(filled.load(std::memory_order_relaxed)); }

  // True when the slot of block `next` is no consumer's any more.
  bool slotFreeFor(uint64_t next) const {
    for (int c = 0; c < consumerCount; ++c) {
      const uint64_t returned = consumers[c].returned.load(std::memory_order_acquire);
      if (returned <= next && next - returned >= kBlocks) return false;
    }
    return true;
  }

  // Waits until `ready` holds: spinning first, then asleep.
  template <typename Ready>
  void await(Ready ready) {
    for (int i = 0; i < kSpins; ++i) {
      if (ready()) return;
      spinPause();
    }
    std::unique_lock<std::mutex> lock(mutex);
    sleepers.fetch_add(1);
    while (!ready()) changed.wait(lock);
    sleepers.fetch_sub(1);
  }

  // After a change that a sleeper may wait for.
  void wake() {
    if (sleepers.load() == 0) return;
    std::lock_guard<std::mutex> lock(mutex);
    changed.notify_all();
  }
};

namespace {

void* readBlocks(void* argument) {
  BlockRing& ring = *static_cast<BlockRing*>(argument);
  // The last kBlockHeadroom bytes read, the newest last.
  uint8_t carry[kBlockHeadroom] = {};
  for (;;) {
    ring.await([&] { return ring.stop.load() || ring.slotFree(); });
    if (ring.stop.load()) break;
    const uint64_t n = ring.filled.load(std::memory_order_relaxed);
    uint8_t* block = ring.slot(n);
    std::memcpy(block - kBlockHeadroom, carry, kBlockHeadroom);
    ssize_t got;
    do {
      got = read(ring.fd, block, ring.blockSize);
    } while (got < 0 && errno == EINTR);
    if (got <= 0) {
      ring.end = got == 0 ? BlockEnd::kEndOfFile : BlockEnd::kReadError;
      break;
    }
    const size_t size = static_cast<size_t>(got);
    // The headroom and the block lie side by side: their last bytes are the
    // new carry.
    std::memcpy(carry, block + size - kBlockHeadroom, kBlockHeadroom);
    ring.sizes[n % kBlocks] = size;
    ring.filled.store(n + 1);
    ring.wake();
  }
  ring.stopped.store(true);
  ring.wake();
  return nullptr;
}

// pread(2) until `size` bytes came or the file ended; the bytes read, or
// -1 after an error.
ssize_t preadWhole(int fd, uint8_t* into, size_t size, off_t offset) {
  size_t done = 0;
  while (done < size) {
    const ssize_t got = pread(fd, into + done, size - done, offset + static_cast<off_t>(done));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return -1;
    if (got == 0) break;
    done += static_cast<size_t>(got);
  }
  return static_cast<ssize_t>(done);
}

}  // namespace

namespace {

BlockRing* newBlockRing(int fd, size_t blockSize, int consumers, int listShares) {
  if (consumers < 1 || blockSize < 1 || listShares < 0) return nullptr;
  std::unique_ptr<BlockRing> ring(new (std::nothrow) BlockRing);
  if (!ring) return nullptr;
  ring->storage.reset(new (std::nothrow) uint8_t[kBlocks * (kBlockHeadroom + blockSize)]);
  ring->consumers.reset(new (std::nothrow) Consumer[static_cast<size_t>(consumers)]);
  if (!ring->storage || !ring->consumers) return nullptr;
  if (listShares > 0) {
    // A list entry stands for a record of its own, five bytes at least.
    ring->listShares = listShares;
    ring->listCapacity = (kBlockHeadroom + blockSize) / 5 + 1;
    const size_t lists = kBlocks * static_cast<size_t>(listShares);
    // Not cleared: only the entries written take memory.
    ring->lists.reset(new (std::nothrow) uint32_t[lists * ring->listCapacity]);
    ring->listCounts.reset(new (std::nothrow) uint32_t[lists]());
    if (!ring->lists || !ring->listCounts) return nullptr;
  }
  ring->fd = fd;
  ring->blockSize = blockSize;
  ring->consumerCount = consumers;
  return ring.release();
}

}  // namespace

BlockRing* startBlockRing(int fd, size_t blockSize, int consumers, int listShares) {
  BlockRing* ring = newBlockRing(fd, blockSize, consumers, listShares);
  if (ring == nullptr) return nullptr;
  if (pthread_create(&ring->thread, nullptr, readBlocks, ring) != 0) {
    delete ring;
    return nullptr;
  }
  ring->threadRuns = true;
  return ring;
}

BlockRing* openBlockRing(int fd, size_t blockSize, int consumers, int listShares) {
  const off_t start = lseek(fd, 0, SEEK_CUR);
  if (start < 0) return nullptr;
  BlockRing* ring = newBlockRing(fd, blockSize, consumers, listShares);
  if (ring == nullptr) return nullptr;
  ring->start = start;
  // The readers of the blocks keep them until their lists are published.
  ring->consumers[0].taken = UINT64_MAX;
  ring->consumers[0].returned.store(UINT64_MAX);
  ring->nextFirst[kBlocks - 1] = kBlockHeadroom;  // for block 0
  return ring;
}

BlockEnd readBlockAt(BlockRing* ring, uint64_t n, uint8_t** data, size_t* size) {
  ring->await([&] { return ring->stop.load() || n >= ring->endAt.load() || ring->slotFreeFor(n); });
  if (ring->stop.load() || n >= ring->endAt.load()) return BlockEnd::kEndOfFile;
  uint8_t* block = ring->slot(n);
  // The end of the blocks before, as much of it as there is, in front of
  // the block, read with it.
  const size_t before =
      static_cast<size_t>(std::min<uint64_t>(kBlockHeadroom, n * ring->blockSize));
  std::memset(block - kBlockHeadroom, 0, kBlockHeadroom - before);
  const off_t at = ring->start + static_cast<off_t>(n * ring->blockSize - before);
  const ssize_t got = preadWhole(ring->fd, block - before, before + ring->blockSize, at);
  if (got < 0) return BlockEnd::kReadError;
  if (static_cast<size_t>(got) <= before) return BlockEnd::kEndOfFile;
  *data = block;
  *size = static_cast<size_t>(got) - before;
  return BlockEnd::kData;
}

void endBlocksAt(BlockRing* ring, uint64_t n, BlockEnd how) {
  {
    std::lock_guard<std::mutex> lock(ring->mutex);
    if (n < ring->endAt.load()) {
      ring->endAt.store(n);
      ring->end = how;
    }
  }
  ring->wake();
}

bool awaitListTurn(BlockRing* ring, uint64_t n, size_t* first) {
  ring->await([&] { return ring->listed.load() == n || n >= ring->endAt.load() || ring->stop.load(); });
  // A block after the end was read from where the file had grown past a
  // short block: its bytes do not follow those before.
  if (n >= ring->endAt.load() || ring->listed.load() != n) return false;
  *first = ring->nextFirst[(n + kBlocks - 1) % kBlocks];
  return true;
}

void closeBlockReading(BlockRing* ring, uint64_t bytes) {
  lseek(ring->fd, ring->start + static_cast<off_t>(bytes), SEEK_SET);
  ring->stopped.store(true);
  ring->wake();
}

BlockEnd takeBlock(BlockRing* ring, int consumer, uint8_t** data, size_t* size) {
  Consumer& self = ring->consumers[consumer];
  ring->await([&] { return ring->filled.load() > self.taken || ring->stopped.load(); });
  if (ring->stop.load()) return BlockEnd::kEndOfFile;
  if (ring->filled.load() <= self.taken) return ring->end;  // stopped with nothing more
  const uint64_t n = self.taken++;
  *data = ring->slot(n);
  *size = ring->sizes[n % kBlocks];
  return BlockEnd::kData;
}

size_t listCapacity(const BlockRing* ring) { return ring->listCapacity; }

uint32_t* shareList(BlockRing* ring, uint64_t block, int share) {
  const size_t list = (block % kBlocks) * static_cast<size_t>(ring->listShares) +
                      static_cast<size_t>(share);
  return ring->lists.get() + list * ring->listCapacity;
}

void publishLists(BlockRing* ring, uint64_t block, const uint32_t* counts, size_t nextFirst) {
  const size_t first = (block % kBlocks) * static_cast<size_t>(ring->listShares);
  for (int share = 0; share < ring->listShares; ++share) {
    ring->listCounts[first + static_cast<size_t>(share)] = counts[share];
  }
  ring->nextFirst[block % kBlocks] = nextFirst;
  ring->listed.store(block + 1);
  ring->wake();
}

void endLists(BlockRing* ring) {
  ring->listsEnded.store(true);
  ring->wake();
}

BlockEnd takeListedBlock(BlockRing* ring, int consumer, int share, uint8_t** data,
                         const uint32_t** list, size_t* count, uint64_t* block) {
  Consumer& self = ring->consumers[consumer];
  ring->await([&] {
    return ring->listed.load() > self.taken || ring->listsEnded.load() || ring->stop.load();
  });
  if (ring->stop.load() || ring->listed.load() == self.taken) return BlockEnd::kEndOfFile;
  const uint64_t n = self.taken++;
  *data = ring->slot(n);
  *list = shareList(ring, n, share);
  *count = ring->listCounts[(n % kBlocks) * static_cast<size_t>(ring->listShares) +
                            static_cast<size_t>(share)];
  *block = n;
  return BlockEnd::kData;
}

void handBackBlock(BlockRing* ring, int consumer) {
  Consumer& self = ring->consumers[consumer];
  const uint64_t returned = self.returned.load(std::memory_order_relaxed);
  if (returned < self.taken) self.returned.store(returned + 1);
  ring->wake();
}

void leaveBlockRing(BlockRing* ring, int consumer) {
  Consumer& self = ring->consumers[consumer];
  self.taken = UINT64_MAX;
  self.returned.store(UINT64_MAX);
  ring->wake();
}

void haltBlockRing(BlockRing* ring) {
  if (ring == nullptr) return;
  ring->stop.store(true);
  ring->wake();
}

void stopBlockRing(BlockRing* ring) {
  if (ring == nullptr) return;
  haltBlockRing(ring);
  if (ring->threadRuns) pthread_join(ring->thread, nullptr);
  delete ring;
}
