#include "log/block_ring.h"

#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <new>

namespace {

// One block being read, one or two being worked through.
constexpr uint64_t kBlocks = 3;

}  // namespace

struct BlockRing {
  int fd = -1;
  size_t blockSize = 0;
  std::unique_ptr<uint8_t[]> storage;  // kBlocks of kBlockHeadroom + blockSize
  size_t sizes[kBlocks] = {};
  // Blocks are counted from 0; block n lives in storage slot n % kBlocks.
  uint64_t filled = 0;    // blocks the thread has read
  uint64_t taken = 0;     // blocks the caller has taken
  uint64_t returned = 0;  // blocks the caller has handed back
  BlockEnd end = BlockEnd::kData;  // how the thread stopped, once it has
  bool stopped = false;            // the thread reads no more
  bool stop = false;               // asked to stop
  std::mutex mutex;
  std::condition_variable changed;
  pthread_t thread{};

  uint8_t* slot(uint64_t n) {
    return storage.get() + (n % kBlocks) * (kBlockHeadroom + blockSize) + kBlockHeadroom;
  }
};

namespace {

void* readBlocks(void* argument) {
  BlockRing& ring = *static_cast<BlockRing*>(argument);
  std::unique_lock<std::mutex> lock(ring.mutex);
  for (;;) {
    // The slot is free once the block that used it before is handed back.
    ring.changed.wait(lock, [&] { return ring.stop || ring.filled - ring.returned < kBlocks; });
    if (ring.stop) break;
    const uint64_t n = ring.filled;
    lock.unlock();
    ssize_t got;
    do {
      got = read(ring.fd, ring.slot(n), ring.blockSize);
    } while (got < 0 && errno == EINTR);
    lock.lock();
    if (got <= 0) {
      ring.end = got == 0 ? BlockEnd::kEndOfFile : BlockEnd::kReadError;
      break;
    }
    ring.sizes[n % kBlocks] = static_cast<size_t>(got);
    ring.filled = n + 1;
    ring.changed.notify_all();
  }
  ring.stopped = true;
  ring.changed.notify_all();
  return nullptr;
}

}  // namespace

BlockRing* startBlockRing(int fd, size_t blockSize) {
  std::unique_ptr<BlockRing> ring(new (std::nothrow) BlockRing);
  if (!ring) return nullptr;
  ring->storage.reset(new (std::nothrow) uint8_t[kBlocks * (kBlockHeadroom + blockSize)]);
  if (!ring->storage) return nullptr;
  ring->fd = fd;
  ring->blockSize = blockSize;
  if (pthread_create(&ring->thread, nullptr, readBlocks, ring.get()) != 0) return nullptr;
  return ring.release();
}

BlockEnd takeBlock(BlockRing* ring, uint8_t** data, size_t* size) {
  std::unique_lock<std::mutex> lock(ring->mutex);
  ring->changed.wait(lock, [&] { return ring->filled > ring->taken || ring->stopped; });
  if (ring->filled == ring->taken) return ring->end;  // stopped with nothing more
  const uint64_t n = ring->taken++;
  *data = ring->slot(n);
  *size = ring->sizes[n % kBlocks];
  return BlockEnd::kData;
}

void handBackBlock(BlockRing* ring) {
  std::lock_guard<std::mutex> lock(ring->mutex);
  if (ring->returned < ring->taken) ++ring->returned;
  ring->changed.notify_all();
}

void stopBlockRing(BlockRing* ring) {
  if (ring == nullptr) return;
  {
    std::lock_guard<std::mutex> lock(ring->mutex);
    ring->stop = true;
    ring->changed.notify_all();
  }
  pthread_join(ring->thread, nullptr);
  delete ring;
}
