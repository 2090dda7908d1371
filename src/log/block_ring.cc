#include "log/block_ring.h"

#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>

namespace {

// Blocks being read, walked and counted: stages that work at different
// speeds from block to block may lie a few blocks apart. Large blocks make
// few hand-offs, each of which may wake a thread. Four blocks of 512 KiB
// read as fast as six did (10^7 records, 10 and 16,000 nodes, all
// processors) and keep a run's peak memory under 16 MiB with the node
// threads' tables of 64-bit counters (14.9 MiB against 16.4 at 16,000 nodes).
constexpr uint64_t kRingBlocks = 4;

// A ring of small blocks has more slots, as many as fill kSmallRingBytes,
// up to kMostSlots: the reading thread may then run further ahead of the
// counting thread, and a thread that sleeps until the other has filled or
// freed a slot finds many waiting when it wakes, not one. Blocks of 7
// bytes, as tests read them, took 8 to 14 microseconds each on two
// processors in a ring of four slots, and 1.4 in a ring of 1,024. (The
// lists of a slot take about 2.4 times its bytes for each node thread.)
constexpr size_t kSmallRingBytes = size_t{64} << 10;
constexpr uint64_t kMostSlots = 1024;

uint64_t slotsFor(size_t blockSize) {
  return std::clamp<uint64_t>(kSmallRingBytes / (kBlockHeadroom + blockSize), kRingBlocks,
                              kMostSlots);
}

// Waits under `lock` until ready() holds, sleeping on `condition` at once
// whenever it does not: no waiter re-checks in a loop or yields, so a
// machine with more ready threads than processors never gives one to a
// waiter. ready() is only ever called with the lock held.
template <typename Ready>
void waitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& condition,
               Ready ready) {
  while (!ready()) condition.wait(lock);
}

}  // namespace

struct BlockRing {
  int fd = -1;
  size_t blockSize = 0;
  int shares = 0;
  size_t listCapacity = 0;                 // entries of one list
  uint64_t slots = 0;                      // slotsFor(blockSize)
  std::unique_ptr<uint8_t[]> storage;      // `slots` of kBlockHeadroom + blockSize
  std::unique_ptr<ListEntry[]> lists;      // per slot and share, listCapacity entries
  pthread_t thread{};
  bool reading = false;  // the thread was started; only the starting thread reads it

  std::mutex mutex;
  // Each waiter has its own condition: the reading thread waits for a free
  // slot, the counting thread for a block, the node threads for lists.
  std::condition_variable slotFreed, blockFilled, listsPublished;
  // Guarded by `mutex`.
  uint64_t filled = 0;                     // blocks read
  std::unique_ptr<size_t[]> sizes;         // of the blocks read, by slot
  BlockEnd readerEnd = BlockEnd::kData;    // how the reading stopped; kData while it goes on
  uint64_t taken = 0;                      // blocks the counting thread has taken
  uint64_t listed = 0;                     // blocks published with their lists
  std::unique_ptr<uint32_t[]> listCounts;  // by slot, kMaxNodeThreads each
  bool listsEnded = false;
  uint64_t nodeTaken[kMaxNodeThreads] = {};
  uint64_t returned[kMaxNodeThreads] = {};  // blocks each node thread handed back
  bool halted = false;

  uint8_t* slot(uint64_t n) {
    return storage.get() + (n % slots) * (kBlockHeadroom + blockSize) + kBlockHeadroom;
  }

  ListEntry* list(uint64_t n, int share) {
    const size_t index = (n % slots) * static_cast<size_t>(shares) + static_cast<size_t>(share);
    return lists.get() + index * listCapacity;
  }

  // Under the mutex: block n's slot is no thread's any more.
  bool slotFree(uint64_t n) const {
    if (n >= slots + listed) return false;
    for (int share = 0; share < shares; ++share) {
      if (n >= slots + returned[share]) return false;
    }
    return true;
  }

  uint32_t* countsOf(uint64_t n) { return listCounts.get() + (n % slots) * kMaxNodeThreads; }
};

namespace {

void* readBlocks(void* argument) {
  BlockRing& ring = *static_cast<BlockRing*>(argument);
  // The last kBlockHeadroom bytes read, the newest last.
  uint8_t carry[kBlockHeadroom] = {};
  BlockEnd end = BlockEnd::kEndOfFile;
  for (uint64_t n = 0;; ++n) {
    {
      std::unique_lock<std::mutex> lock(ring.mutex);
      waitUntil(lock, ring.slotFreed, [&] { return ring.halted || ring.slotFree(n); });
      if (ring.halted) {
        end = BlockEnd::kHalted;
        break;
      }
    }
    // The slot is this thread's until `filled` passes n.
    uint8_t* block = ring.slot(n);
    std::memcpy(block - kBlockHeadroom, carry, kBlockHeadroom);
    ssize_t got;
    do {
      got = read(ring.fd, block, ring.blockSize);
    } while (got < 0 && errno == EINTR);
    if (got <= 0) {
      end = got == 0 ? BlockEnd::kEndOfFile : BlockEnd::kReadError;
      break;
    }
    const size_t size = static_cast<size_t>(got);
    // The headroom and the block lie side by side: their last bytes are the
    // new carry.
    std::memcpy(carry, block + size - kBlockHeadroom, kBlockHeadroom);
    {
      std::lock_guard<std::mutex> lock(ring.mutex);
      ring.sizes[n % ring.slots] = size;
      ring.filled = n + 1;
    }
    ring.blockFilled.notify_one();
  }
  {
    std::lock_guard<std::mutex> lock(ring.mutex);
    ring.readerEnd = end;
  }
  ring.blockFilled.notify_one();
  return nullptr;
}

}  // namespace

BlockRing* newBlockRing(int fd, size_t blockSize, int shares) {
  if (blockSize < 1 || blockSize > kLargestBlock || shares < 0 || shares > kMaxNodeThreads) {
    return nullptr;
  }
  std::unique_ptr<BlockRing> ring(new (std::nothrow) BlockRing);
  if (!ring) return nullptr;
  ring->fd = fd;
  ring->blockSize = blockSize;
  ring->shares = shares;
  ring->slots = slotsFor(blockSize);
  ring->sizes.reset(new (std::nothrow) size_t[ring->slots]());
  ring->listCounts.reset(new (std::nothrow) uint32_t[ring->slots * kMaxNodeThreads]());
  // Not cleared: only the memory written is taken from the system.
  ring->storage.reset(new (std::nothrow) uint8_t[ring->slots * (kBlockHeadroom + blockSize)]);
  if (!ring->sizes || !ring->listCounts || !ring->storage) return nullptr;
  if (shares > 0) {
    // A listed record is one of its own, five bytes at least.
    ring->listCapacity = (kBlockHeadroom + blockSize) / kHeaderSize + 1;
    const size_t lists = ring->slots * static_cast<size_t>(shares);
    ring->lists.reset(new (std::nothrow) ListEntry[lists * ring->listCapacity]);
    if (!ring->lists) return nullptr;
  }
  return ring.release();
}

bool startReading(BlockRing* ring) {
  ring->reading = pthread_create(&ring->thread, nullptr, readBlocks, ring) == 0;
  return ring->reading;
}

BlockEnd takeBlock(BlockRing* ring, uint8_t** data, size_t* size) {
  std::unique_lock<std::mutex> lock(ring->mutex);
  waitUntil(lock, ring->blockFilled, [&] {
    return ring->halted || ring->filled != ring->taken || ring->readerEnd != BlockEnd::kData;
  });
  if (ring->halted) return BlockEnd::kHalted;
  if (ring->filled == ring->taken) return ring->readerEnd;
  const uint64_t n = ring->taken++;
  *data = ring->slot(n);
  *size = ring->sizes[n % ring->slots];
  return BlockEnd::kData;
}

ListEntry* shareList(BlockRing* ring, int share) {
  // `taken` changes only on the counting thread, the caller.
  std::lock_guard<std::mutex> lock(ring->mutex);
  return ring->list(ring->taken - 1, share);
}

void publishLists(BlockRing* ring, const uint32_t* counts) {
  {
    std::lock_guard<std::mutex> lock(ring->mutex);
    const uint64_t n = ring->listed;
    for (int share = 0; share < ring->shares; ++share) {
      ring->countsOf(n)[share] = counts[share];
    }
    ring->listed = n + 1;
  }
  ring->listsPublished.notify_all();
  ring->slotFreed.notify_one();
}

void endLists(BlockRing* ring) {
  {
    std::lock_guard<std::mutex> lock(ring->mutex);
    ring->listsEnded = true;
  }
  ring->listsPublished.notify_all();
}

bool takeListedBlock(BlockRing* ring, int share, const uint8_t** base, const ListEntry** list,
                     size_t* count, uint64_t* block) {
  std::unique_lock<std::mutex> lock(ring->mutex);
  uint64_t& taken = ring->nodeTaken[share];
  waitUntil(lock, ring->listsPublished,
            [&] { return ring->halted || ring->listed != taken || ring->listsEnded; });
  if (ring->halted || ring->listed == taken) return false;
  const uint64_t n = taken++;
  *base = ring->slot(n) - kBlockHeadroom;
  *list = ring->list(n, share);
  *count = ring->countsOf(n)[share];
  *block = n;
  return true;
}

void handBackBlock(BlockRing* ring, int share) {
  {
    std::lock_guard<std::mutex> lock(ring->mutex);
    ++ring->returned[share];
  }
  ring->slotFreed.notify_one();
}

void haltBlockRing(BlockRing* ring) {
  {
    std::lock_guard<std::mutex> lock(ring->mutex);
    ring->halted = true;
  }
  ring->slotFreed.notify_all();
  ring->blockFilled.notify_all();
  ring->listsPublished.notify_all();
}

void stopBlockRing(BlockRing* ring) {
  if (ring == nullptr) return;
  haltBlockRing(ring);
  if (ring->reading) pthread_join(ring->thread, nullptr);
  delete ring;
}
