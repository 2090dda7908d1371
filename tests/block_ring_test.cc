// The ring of blocks the log is read through, read by its own thread and
// by its consumers: every block holds the file's bytes at its place, with
// the bytes before it in its headroom, and the reading ends where the file
// does.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <thread>

#include "log/block_ring.h"
#include "support/test_support.h"

namespace {

std::string patternBytes(size_t size) {
  std::string bytes(size, '\0');
  uint32_t state = 7;
  for (char& c : bytes) {
    state = state * 1103515245u + 12345u;
    c = static_cast<char>(state >> 24);
  }
  return bytes;
}

// The headroom and data of a block taken at stream offset `at`.
void expectBlock(const std::string& file, size_t at, const uint8_t* data, size_t size) {
  ASSERT_LE(at + size, file.size());
  EXPECT_EQ(std::memcmp(data, file.data() + at, size), 0) << "data at " << at;
  const size_t before = std::min(at, kBlockHeadroom);
  std::string expected(kBlockHeadroom - before, '\0');
  expected += file.substr(at - before, before);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(data) - kBlockHeadroom, kBlockHeadroom), expected)
      << "headroom at " << at;
}

const size_t kBlockSizes[] = {7, 64, 100, 4099};
const size_t kFileSizes[] = {0, 1, 63, 64, 65, 699, 700, 4099 * 3, 20000};

// Calls `read(file, blockSize, fd)` for each file size and block size on
// a file of that many pattern bytes opened for reading; then the file's
// offset must lie at its end.
template <typename Read>
void forEachFileAndBlock(Read read) {
  TempDir dir;
  for (size_t fileSize : kFileSizes) {
    const std::string file = patternBytes(fileSize);
    writeFile(dir.file("ring.bin"), file);
    for (size_t blockSize : kBlockSizes) {
      SCOPED_TRACE(std::to_string(fileSize) + " bytes in blocks of " + std::to_string(blockSize));
      const int fd = open(dir.file("ring.bin").c_str(), O_RDONLY);
      ASSERT_GE(fd, 0);
      read(file, blockSize, fd);
      EXPECT_EQ(lseek(fd, 0, SEEK_CUR), static_cast<off_t>(fileSize));
      close(fd);
    }
  }
}

}  // namespace

TEST(LogRead, RingThreadReadsTheWholeFileInOrder) {
  forEachFileAndBlock([](const std::string& file, size_t blockSize, int fd) {
    BlockRing* ring = newBlockRing(fd, blockSize, 0);
    ASSERT_NE(ring, nullptr);
    ASSERT_TRUE(startReading(ring));
    size_t at = 0;
    uint8_t* data = nullptr;
    size_t size = 0;
    BlockEnd end;
    while ((end = takeBlock(ring, &data, &size)) == BlockEnd::kData) {
      ASSERT_GE(size, 1u);
      ASSERT_LE(size, blockSize);
      expectBlock(file, at, data, size);
      at += size;
      publishLists(ring, nullptr);
    }
    EXPECT_EQ(end, BlockEnd::kEndOfFile);
    EXPECT_EQ(at, file.size());
    stopBlockRing(ring);
  });
}

// Each block passes the counting thread, which lists in it for two node
// threads the offsets of its bytes, and the node threads, which check them
// against the file and hand it back late, so that the ring's memory comes
// round many times with every stage now ahead and now behind.
TEST(LogRead, RingHandsEachBlockToTheNodeThreadsWithItsLists) {
  forEachFileAndBlock([](const std::string& file, size_t blockSize, int fd) {
    constexpr int kShares = 2;
    BlockRing* ring = newBlockRing(fd, blockSize, kShares);
    ASSERT_NE(ring, nullptr);
    std::atomic<size_t> seen[kShares] = {};
    std::thread nodes[kShares];
    for (int share = 0; share < kShares; ++share) {
      nodes[share] = std::thread([&, share] {
        const uint8_t* base = nullptr;
        const ListEntry* list = nullptr;
        size_t count = 0;
        uint64_t block = 0;
        uint64_t expected = 0;
        while (takeListedBlock(ring, share, &base, &list, &count, &block)) {
          EXPECT_EQ(block, expected++);
          for (size_t i = 0; i < count; ++i) {
            // Entry: offset from the headroom, the byte as type, the byte's file
            // offset, the byte.
            EXPECT_EQ(base[listedOffset(list[i])], static_cast<uint8_t>(list[i].duration));
            EXPECT_EQ(listedType(list[i]), list[i].duration);
            EXPECT_EQ(static_cast<uint8_t>(file[list[i].start]), static_cast<uint8_t>(list[i].duration));
          }
          seen[share] += count;
          if (block % 3 == static_cast<uint64_t>(share)) std::this_thread::yield();
          handBackBlock(ring, share);
        }
      });
    }
    ASSERT_TRUE(startReading(ring));
    size_t at = 0;
    uint8_t* data = nullptr;
    size_t size = 0;
    size_t listed[kShares] = {};
    while (takeBlock(ring, &data, &size) == BlockEnd::kData) {
      expectBlock(file, at, data, size);
      uint32_t counts[kShares] = {};
      // Every eighth byte of the file, to the shares by turns: fewer
      // entries than a list holds, one per kHeaderSize bytes.
      for (size_t i = 0; i < size; ++i) {
        if ((at + i) % 8 != 0) continue;
        const int share = static_cast<int>((at + i) / 8 % kShares);
        ListEntry* list = shareList(ring, share);
        list[counts[share]++] = listEntry(static_cast<uint32_t>(kBlockHeadroom + i), data[i],
                                          static_cast<uint32_t>(at + i), data[i]);
      }
      for (int share = 0; share < kShares; ++share) listed[share] += counts[share];
      publishLists(ring, counts);
      at += size;
    }
    endLists(ring);
    for (std::thread& thread : nodes) thread.join();
    EXPECT_EQ(at, file.size());
    for (int share = 0; share < kShares; ++share) EXPECT_EQ(seen[share].load(), listed[share]);
    stopBlockRing(ring);
  });
}

// Halting ends every wait: a reading thread held up by a full ring, the
// counting thread and a node thread that waits for lists.
TEST(LogRead, HaltingTheRingEndsEveryWait) {
  TempDir dir;
  writeFile(dir.file("ring.bin"), patternBytes(100000));
  const int fd = open(dir.file("ring.bin").c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  BlockRing* ring = newBlockRing(fd, 100, 1);
  ASSERT_NE(ring, nullptr);
  std::thread node([&] {
    const uint8_t* base = nullptr;
    const ListEntry* list = nullptr;
    size_t count = 0;
    uint64_t block = 0;
    while (takeListedBlock(ring, 0, &base, &list, &count, &block)) {
      // Never hands its block back: the ring fills up.
    }
  });
  ASSERT_TRUE(startReading(ring));
  uint8_t* data = nullptr;
  size_t size = 0;
  ASSERT_EQ(takeBlock(ring, &data, &size), BlockEnd::kData);
  const uint32_t none = 0;
  publishLists(ring, &none);
  haltBlockRing(ring);
  EXPECT_EQ(takeBlock(ring, &data, &size), BlockEnd::kHalted);
  node.join();
  stopBlockRing(ring);
  close(fd);
}
