// The plan of how a log is read: the rule that chooses the pieces, and the
// piece counts that tests force.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>

#include "log/read_plan.h"
#include "support/test_support.h"

TEST(ReadPlan, AutoPiecesByLogSizeAndProcessors) {
  constexpr uint64_t kMiB = uint64_t{1} << 20;
  struct Case {
    bool regular;
    uint64_t size;
    long processors;
    long idle;
    int pieces;
  };
  const Case cases[] = {
      {true, 8 * kMiB - 1, 16, 16, 1},    // small
      {true, 0, 16, 16, 1},
      {false, 400 * kMiB, 16, 16, 1},     // a FIFO, say
      {true, 400 * kMiB, 1, 1, 1},
      {true, 400 * kMiB, 2, 2, 2},
      {true, 8 * kMiB, 2, 2, 2},          // the smallest log read in pieces
      {true, 400 * kMiB, 6, 6, 6},
      {true, 400 * kMiB, 16, 16, 8},      // at most kMostPieces
      {true, 400 * kMiB, 256, 256, 8},
      // Other work on the processors: fewer pieces, or one.
      {true, 400 * kMiB, 16, 5, 5},
      {true, 400 * kMiB, 16, 2, 2},
      {true, 400 * kMiB, 16, 1, 1},
      {true, 400 * kMiB, 16, 0, 1},
      // At least 4 MiB a piece.
      {true, 12 * kMiB - 1, 16, 16, 2},
      {true, 12 * kMiB, 16, 16, 3},
      {true, 20 * kMiB, 16, 16, 5},
      {true, 31 * kMiB, 16, 16, 7},
      {true, 20 * kMiB, 3, 16, 3},
      {true, uint64_t{1} << 40, 16, 16, 8},  // no overflow in the size's share
      {true, ~uint64_t{0}, 16, 16, 8},       // nor in a 32-bit long
  };
  for (const Case& c : cases) {
    EXPECT_EQ(autoPieces(c.regular, c.size, c.processors, c.idle), c.pieces)
        << (c.regular ? "" : "not regular, ") << c.size << " bytes, " << c.processors
        << " processors, " << c.idle << " idle";
  }
}

// A forced piece count is taken as it is, up to kMostTunedPieces, whatever
// the log's size and the processors; a file that is not regular is read
// alone anyway.
TEST(ReadPlan, ForcedPiecesDependOnTheLogAlone) {
  TempDir dir;
  writeFile(dir.file("small.log"), std::string(100, '\0'));
  const std::string fifo = dir.file("live.log");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  struct stat small, live;
  ASSERT_EQ(stat(dir.file("small.log").c_str(), &small), 0);
  ASSERT_EQ(stat(fifo.c_str(), &live), 0);
  struct Case {
    const struct stat* info;
    ReadTuning tuning;
    int pieces;
  };
  const Case cases[] = {
      {&small, {.pieces = 1}, 1},
      {&small, {.pieces = 5}, 5},
      {&small, {.pieces = 5, .prefix = 1, .bufferSize = 61, .wrongPoints = true}, 5},
      {&small, {.pieces = 64}, 64},
      {&small, {.pieces = 100}, 64},
      {&small, {}, 1},  // the plan's: a small log is read alone
      {&live, {.pieces = 4}, 1},
      {&live, {}, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(planPieces(*c.info, c.tuning), c.pieces)
        << (c.info == &live ? "FIFO" : "small log") << ", forced " << c.tuning.pieces;
  }
}

// The plan's own count for a large log keeps to the processors this
// process may run on and to kMostPieces; the idle processors lie between
// none and all of those asked about.
TEST(ReadPlan, PlannedPiecesKeepToTheProcessors) {
  struct stat large {};
  large.st_mode = S_IFREG | 0644;
  large.st_size = off_t{1} << 32;
  const long processors = availableProcessors();
  ASSERT_GE(processors, 1);
  const int pieces = planPieces(large, {});
  EXPECT_GE(pieces, 1);
  EXPECT_LE(pieces, std::min<long>(processors, kMostPieces));
  for (const long asked : {1L, 2L, processors, 4 * processors}) {
    const long idle = idleProcessors(asked);
    EXPECT_GE(idle, 0) << asked;
    EXPECT_LE(idle, asked) << asked;
  }
}
