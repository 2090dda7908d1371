// The ring of blocks the log is read through, read by its own thread and
// by its consumers: every block holds the file's bytes at its place, with
// the bytes before it in its headroom, and the reading ends where the file
// does.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>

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
    BlockRing* ring = startBlockRing(fd, blockSize);
    ASSERT_NE(ring, nullptr);
    size_t at = 0;
    uint8_t* data = nullptr;
    size_t size = 0;
    BlockEnd end;
    while ((end = takeBlock(ring, 0, &data, &size)) == BlockEnd::kData) {
      ASSERT_GE(size, 1u);
      ASSERT_LE(size, blockSize);
      expectBlock(file, at, data, size);
      at += size;
      handBackBlock(ring, 0);
    }
    EXPECT_EQ(end, BlockEnd::kEndOfFile);
    EXPECT_EQ(at, file.size());
    stopBlockRing(ring);
  });
}

// Read block by block as the counting threads read it, with a node
// consumer that takes each published block and hands it back, so that the
// ring's memory comes round many times.
TEST(LogRead, RingReadByItsConsumersEndsAtTheFirstShortBlock) {
  forEachFileAndBlock([](const std::string& file, size_t blockSize, int fd) {
    BlockRing* ring = openBlockRing(fd, blockSize, 2, 1);
    ASSERT_NE(ring, nullptr);
    uint64_t n = 0;
    size_t at = 0;
    for (;; ++n) {
      uint8_t* data = nullptr;
      size_t size = 0;
      const BlockEnd got = readBlockAt(ring, n, &data, &size);
      if (got != BlockEnd::kData) {
        EXPECT_EQ(got, BlockEnd::kEndOfFile);
        endBlocksAt(ring, n, got);
        break;
      }
      ASSERT_LE(size, blockSize);
      expectBlock(file, at, data, size);
      size_t first = 0;
      ASSERT_TRUE(awaitListTurn(ring, n, &first));
      // Each block hands on an offset of its own for the next.
      EXPECT_EQ(first, n == 0 ? kBlockHeadroom : static_cast<size_t>(n % 50));
      const uint32_t count = 0;
      publishLists(ring, n, &count, static_cast<size_t>((n + 1) % 50));
      uint8_t* listed = nullptr;
      const uint32_t* list = nullptr;
      size_t entries = 9;
      uint64_t number = 0;
      ASSERT_EQ(takeListedBlock(ring, 1, 0, &listed, &list, &entries, &number), BlockEnd::kData);
      EXPECT_EQ(listed, data);
      EXPECT_EQ(entries, 0u);
      EXPECT_EQ(number, n);
      handBackBlock(ring, 1);
      at += size;
      if (size < blockSize) {
        endBlocksAt(ring, n + 1, BlockEnd::kEndOfFile);
        ++n;
        break;
      }
    }
    EXPECT_EQ(at, file.size());
    // The blocks after the end are dropped, and no turn comes for them.
    uint8_t* data = nullptr;
    size_t size = 0;
    size_t first = 0;
    EXPECT_EQ(readBlockAt(ring, n + 3, &data, &size), BlockEnd::kEndOfFile);
    EXPECT_FALSE(awaitListTurn(ring, n, &first));
    closeBlockReading(ring, at);
    EXPECT_EQ(takeBlock(ring, 0, &data, &size), BlockEnd::kEndOfFile);
    endLists(ring);
    const uint32_t* list = nullptr;
    uint64_t number = 0;
    EXPECT_EQ(takeListedBlock(ring, 1, 0, &data, &list, &size, &number), BlockEnd::kEndOfFile);
    stopBlockRing(ring);
  });
}
