// The message sink: every byte reaches its own stream, and a keeping sink
// holds the non-empty lines up to kKeptMessageLimit and counts the rest.
// Two sinks share nothing.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "run/messages.h"

namespace {

// A sink on an in-memory stream of its own.
struct MemorySink {
  char* data = nullptr;
  size_t size = 0;
  MessageSink sink;
  explicit MemorySink(bool keep) {
    sink.stream = open_memstream(&data, &size);
    sink.keep = keep;
  }
  ~MemorySink() {
    std::fclose(sink.stream);
    std::free(data);
  }
  MemorySink(const MemorySink&) = delete;
  MemorySink& operator=(const MemorySink&) = delete;
  std::string printed() {
    std::fflush(sink.stream);
    return std::string(data, size);
  }
};

TEST(MessageSink, KeepsTheLinesPrintedInPiecesAndALastOneWithoutItsEnd) {
  MemorySink memory(true);
  printMessage(memory.sink, "\nERROR: Invalid keyword '%s' in template", "TotalX");
  printMessage(memory.sink, " at line %d\n", 12);
  printMessage(memory.sink, "\n\n");
  const std::string longText(300, 'x');  // beyond the printer's small buffer
  printMessage(memory.sink, "%s\nlast", longText.c_str());
  EXPECT_EQ(memory.printed(),
            "\nERROR: Invalid keyword 'TotalX' in template at line 12\n\n\n" + longText + "\nlast");
  const std::vector<std::string> expected = {
      "ERROR: Invalid keyword 'TotalX' in template at line 12", longText, "last"};
  EXPECT_EQ(keptMessageLines(memory.sink), expected);
  EXPECT_EQ(messageLinesNotKept(memory.sink), 0u);
}

TEST(MessageSink, KeepsTheFirstLinesUpToTheLimitAndCountsTheOthers) {
  MemorySink memory(true);
  const size_t printed = kKeptMessageLimit + 7;
  for (size_t i = 0; i < printed; ++i) printMessage(memory.sink, "\nERROR: Too many nodes...\n");
  ASSERT_EQ(keptMessageLines(memory.sink).size(), kKeptMessageLimit);
  EXPECT_EQ(keptMessageLines(memory.sink).back(), "ERROR: Too many nodes...");
  EXPECT_EQ(messageLinesNotKept(memory.sink), 7u);
  // All of them were printed all the same.
  std::string expected;
  for (size_t i = 0; i < printed; ++i) expected += "\nERROR: Too many nodes...\n";
  EXPECT_EQ(memory.printed(), expected);
}

TEST(MessageSink, SinksShareNothingAndAPlainOneKeepsNoLines) {
  MemorySink kept(true);
  MemorySink plain(false);
  printMessage(kept.sink, "\nERROR: Can not open file %s\n", "a.log");
  printMessage(plain.sink, "\nERROR: Log file have invalid format\n");
  EXPECT_EQ(kept.printed(), "\nERROR: Can not open file a.log\n");
  EXPECT_EQ(plain.printed(), "\nERROR: Log file have invalid format\n");
  EXPECT_EQ(keptMessageLines(kept.sink), std::vector<std::string>{"ERROR: Can not open file a.log"});
  EXPECT_TRUE(keptMessageLines(plain.sink).empty());
  EXPECT_EQ(messageLinesNotKept(plain.sink), 0u);
}

}  // namespace
