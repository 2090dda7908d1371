// The line reader of the configuration and the template.
#include "config/line_reader.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace {

// Runs the line reader over small files and compares what it gives with what is expected. readAll
// calls readLine until it returns false, then copies the reader's state into a Reading, which the
// tests check after closing the file. One test goes through a table of texts; the others read a
// folder and start the line number just below INT_MAX.
struct Reading {
  std::vector<std::string> lines;  // the lines to interpret, each with its number
  bool lastRead = false;           // the read that ended the reading gave bytes
  std::string last;                // and these
  int lastNumber = 0;
  // Tells a read error from the end of the file, since readLine returns false for both.
  bool failed = false;
};

Reading readAll(FILE* file) {
  Reading reading;
  LineReader reader;
  reader.file = file;
  while (readLine(reader)) {
    reading.lines.push_back(std::to_string(reader.number) + ":" + reader.line);
  }
  reading.lastRead = reader.read;
  if (reader.read) reading.last = reader.line;
  reading.lastNumber = reader.number;
  reading.failed = lineReadFailed(reader);
  return reading;
}

TEST(LineReader, LinesUpToTheEndOfTheFile) {
  // Longer than one read of 1023 bytes but shorter than two: with its LF it comes as 1023 and 478
  // bytes, numbered 1 and 2.
  const std::string longLine(1500, 'x');
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::string> lines;
    bool lastRead;
    std::string last;
    int lastNumber;
  };
  const std::vector<Case> cases = {
      {"empty file", "", {}, false, "", 1},
      {"lines ending in LF", "a\nbc\n", {"1:a\n", "2:bc\n"}, false, "", 3},
      {"a last line without LF is read but not given", "a\nb", {"1:a\n"}, true, "b", 2},
      {"CR stays in the line", "a\r\n", {"1:a\r\n"}, false, "", 2},
      {"a NUL ends the line's text", std::string("a\0b\nc\n", 6), {"1:a", "2:c\n"}, false, "", 3},
      {"a long line comes in reads of 1023 bytes", longLine + "\n",
       {"1:" + longLine.substr(0, 1023), "2:" + longLine.substr(1023) + "\n"}, false, "", 3},
      // A read that fills the buffer has not met the end of the file yet.
      {"1023 bytes without LF are a line", longLine.substr(0, 1023),
       {"1:" + longLine.substr(0, 1023)}, false, "", 2},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.file("lines.txt");
    writeFile(path, c.text);
    FILE* file = std::fopen(path.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    const Reading reading = readAll(file);
    std::fclose(file);
    EXPECT_EQ(reading.lines, c.lines);
    EXPECT_EQ(reading.lastRead, c.lastRead);
    EXPECT_EQ(reading.last, c.last);
    EXPECT_EQ(reading.lastNumber, c.lastNumber);
    EXPECT_FALSE(reading.failed);
  }
}

TEST(LineReader, AFailedReadIsNoEndOfTheFile) {
  // A folder opens for reading on Linux, but every read of it fails.
  TempDir dir;
  FILE* file = std::fopen(dir.path().c_str(), "rb");
  ASSERT_NE(file, nullptr);
  const Reading reading = readAll(file);
  std::fclose(file);
  EXPECT_TRUE(reading.lines.empty());
  EXPECT_FALSE(reading.lastRead);
  // An empty file also gives no lines and no last read, so only this flag tells the two apart.
  EXPECT_TRUE(reading.failed);
}

TEST(LineReader, TheLineNumberStopsAtIntMax) {
  FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  std::fputs("a\nb\n", file);
  std::rewind(file);
  LineReader reader;
  reader.file = file;
  // The first line takes the number to INT_MAX; counting the second would overflow a signed int,
  // so the number must stay there while lines still come.
  reader.number = INT_MAX - 1;
  EXPECT_TRUE(readLine(reader));
  EXPECT_EQ(reader.number, INT_MAX);
  EXPECT_TRUE(readLine(reader));
  EXPECT_EQ(reader.number, INT_MAX);
  EXPECT_FALSE(readLine(reader));
  std::fclose(file);
}

}  // namespace
