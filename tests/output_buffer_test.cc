// The output buffer of the report, export and the page: the bytes arrive
// whole and in order across its block, and a failed write stays known.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "run/output_buffer.h"

namespace {

// Small pieces, pieces that straddle the end of the block, one larger than
// the block and figures formatted in its room: the stream gets them in
// order, and only on a flush while they fit.
TEST(OutputBuffer, PiecesArriveInOrderAcrossTheBlock) {
  char* data = nullptr;
  size_t size = 0;
  OutputBuffer out;
  out.stream = open_memstream(&data, &size);
  ASSERT_NE(out.stream, nullptr);
  std::string expected;
  const std::string small(1000, 'a');
  const std::string large(kOutputBlockSize + 7, 'b');
  writeOutput(out, small);
  expected += small;
  std::fflush(out.stream);
  EXPECT_EQ(size, 0u);  // gathered, not yet handed over
  for (int i = 0; i < 70; ++i) {
    const std::string piece(997, static_cast<char>('c' + i % 20));
    writeOutput(out, piece);
    expected += piece;
  }
  writeOutput(out, large);
  expected += large;
  writeOutput(out, "end", 3);
  expected += "end";
  // Formatted in place, at the end of a block and past it.
  const std::string fill(kOutputBlockSize - out.used - 2, 'd');
  writeOutput(out, fill);
  expected += fill;
  EXPECT_EQ(out.used, kOutputBlockSize - 2);
  for (const char* digits : {"12", "345"}) {
    char* room = outputRoom(out, 3);
    std::memcpy(room, digits, std::strlen(digits));
    out.used += std::strlen(digits);
    expected += digits;
  }
  writeOutput(out, "", 0);
  flushOutput(out);
  EXPECT_FALSE(out.failed);
  std::fclose(out.stream);
  EXPECT_EQ(std::string(data, size), expected);
  std::free(data);
}

// A full disk: the failure is known from the first write that reaches the
// stream on, and writing goes on without clearing it.
TEST(OutputBuffer, AFailedWriteIsRemembered) {
  OutputBuffer out;
  out.stream = std::fopen("/dev/full", "w");
  ASSERT_NE(out.stream, nullptr);
  std::setvbuf(out.stream, nullptr, _IONBF, 0);
  writeOutput(out, "gathered");
  EXPECT_FALSE(out.failed);
  flushOutput(out);
  EXPECT_TRUE(out.failed);
  writeOutput(out, std::string(kOutputBlockSize, 'x'));
  flushOutput(out);
  EXPECT_TRUE(out.failed);
  EXPECT_TRUE(std::ferror(out.stream));
  std::fclose(out.stream);
}

// Without a stream nothing is gathered; dropOutput forgets the pieces and
// the failure.
TEST(OutputBuffer, NoStreamWritesNothingAndDropForgets) {
  OutputBuffer out;
  writeOutput(out, "lost");
  EXPECT_EQ(out.used, 0u);
  char* data = nullptr;
  size_t size = 0;
  FILE* stream = open_memstream(&data, &size);
  ASSERT_NE(stream, nullptr);
  out.stream = stream;
  writeOutput(out, "dropped");
  out.failed = true;
  dropOutput(out);
  EXPECT_EQ(out.stream, nullptr);
  EXPECT_EQ(out.used, 0u);
  EXPECT_FALSE(out.failed);
  flushOutput(out);
  std::fclose(stream);
  EXPECT_EQ(size, 0u);
  std::free(data);
}

}  // namespace
