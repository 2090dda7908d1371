/*
 * Checks the steps between counting and reporting: busy seconds become percentages, node records
 * are sorted by address, and counters are summed into totals or merged from one record into
 * another. Nodes enter through findOrAddNode, so the node index knows them and can be asked again
 * once sorting has moved the records. Counters are filled with consecutive numbers, which makes a
 * skipped or swapped field show up as a wrong sum. Line cells are checked one by one, because
 * merging combines them by rules of their own and not by addition.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "run/node_stats.h"
#include "run/run_state.h"
#include "stats/accumulate.h"
#include "stats/node_index.h"
#include "stats/postprocess.h"
#include "support/test_run.h"

namespace {

// allocateRunCounts comes first, so that the table and its index are ready when addNode is called.
// The table has room beyond nodeCount: one test reads entry 7 after adding seven nodes.
std::unique_ptr<TestRun> newRun(int slotsPerHour, int32_t dayCount) {
  auto run = std::make_unique<TestRun>();
  allocateRunCounts(run->counts);
  run->settings.timeGrid.slotsPerHour = slotsPerHour;
  run->counts.dayCount = dayCount;
  return run;
}

// Appends a node with the given address through the accumulation's own
// lookup, so the index knows it.
NodeStats& addNode(TestRun& run, uint16_t zone, uint16_t net, uint16_t node, uint16_t point) {
  // An address already present yields its existing record. The reference names a place in the
  // table, not a node, so after sortNodeTable it may show another node's record.
  const int32_t i = findOrAddNode(run.counts, NodeAddress{zone, net, node, point});
  EXPECT_GE(i, 0);
  return run.counts.nodeTable[i];
}

std::string addressText(const NodeStats& r) {
  const NodeAddress a = nodeAddress(r);
  return std::to_string(a.zone) + ":" + std::to_string(a.net) + "/" + std::to_string(a.node) +
         "." + std::to_string(a.point);
}

// Sets all sixteen counters of a record to base, base + 1, ... base + 15.
void fillCounters(NodeStats& r, uint64_t base) {
  // The order must match that in counters(), since tests compare by position: `ins` is number 14
  // and `outs` number 15, so they get base + 14 and base + 15.
  uint64_t* fields[] = {&r.sentMail, &r.recvMail, &r.sentEcho, &r.recvEcho, &r.sentFiles,
                       &r.recvFiles, &r.inMail, &r.outMail, &r.inEcho, &r.outEcho,
                       &r.inFiles, &r.outFiles, &r.inElapsed, &r.outElapsed, &r.ins, &r.outs};
  for (int i = 0; i < 16; ++i) *fields[i] = base + i;
}

// Lists the fields in the order of fillCounters, so that element i is the one that was given base
// + i.
std::vector<uint64_t> counters(const NodeStats& r) {
  return {r.sentMail, r.recvMail, r.sentEcho, r.recvEcho, r.sentFiles, r.recvFiles,
          r.inMail, r.outMail, r.inEcho, r.outEcho, r.inFiles, r.outFiles,
          r.inElapsed, r.outElapsed, r.ins, r.outs};
}

// --- busyToPercent --------------------------------------------------------

TEST(PostProcessTest, BusyToPercent) {
  struct Case {
    const char* name;
    int slotsPerHour;
    int32_t days;
    int32_t seconds;
    int32_t percent;
  };
  // The expected values follow seconds * slotsPerHour / days / 36 in 32-bit arithmetic, truncated
  // at each division. For the first, 2700 * 2 = 5400, / 3 = 1800, / 36 = 50. In the wrapping case
  // 0x40000000 * 2 becomes INT32_MIN; dividing that by -1 day has no 32-bit result, and the value
  // is expected to stay INT32_MIN before the last division.
  const std::vector<Case> cases = {
      {"a half", 2, 3, 2700, 50},
      {"truncated at each division", 2, 3, 53, 0},
      {"full", 2, 3, 5400, 100},
      {"a whole day in one slot", 2, 1, 86400, 4800},
      {"six slots an hour", 6, 2, 720, 60},
      {"negative truncates toward zero", 2, 3, -5400, -100},
      {"the product wraps", 2, 1, 0x40000000, INT32_MIN / 36},
      {"a wrapped product over one day", 4, 1, 0x7FFFFFFF, -4 / 36},
      {"minus one day does not trap", 2, -1, 0x40000000, INT32_MIN / 36},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto run = newRun(c.slotsPerHour, c.days);
    // The day's last slot is 47 at two slots an hour and 143 at six, so the series needs room for
    // index 144, which is written below.
    const int lastSlot = 24 * c.slotsPerHour - 1;
    for (BusySeries& series : run->counts.busySlotSeconds) {
      series[0] = c.seconds;
      series[lastSlot] = c.seconds;
      series[lastSlot + 1] = 777;  // beyond the day: no percentage
    }
    const auto seconds = run->counts.busySlotSeconds;
    busyToPercent(run->counts, run->settings.timeGrid);
    // The results go to busyPercent; the seconds must come through unchanged.
    EXPECT_EQ(run->counts.busySlotSeconds, seconds);
    for (const BusySeries& series : run->counts.busyPercent) {
      EXPECT_EQ(series[0], c.percent);
      EXPECT_EQ(series[lastSlot], c.percent);
      EXPECT_EQ(series[1], 0);
      EXPECT_EQ(series[lastSlot + 1], 0);
    }
  }
}

TEST(PostProcessTest, BusyToPercentWithoutDaysChangesNothing) {
  // Zero days cannot serve as a divisor, so the conversion leaves both the seconds and the
  // percentages as they are.
  auto run = newRun(2, 0);
  run->counts.busySlotSeconds[kBusyIncoming][5] = 1234;
  busyToPercent(run->counts, run->settings.timeGrid);
  EXPECT_EQ(run->counts.busySlotSeconds[kBusyIncoming][5], 1234);
  EXPECT_EQ(run->counts.busyPercent[kBusyIncoming][5], 0);
}

// --- sortNodeTable --------------------------------------------------------

TEST(PostProcessTest, SortsByAddressNumerically) {
  auto run = newRun(2, 1);
  struct Node {
    uint16_t zone, net, node, point;
  };
  // Chosen so that other orders give themselves away: as text, net 5020 would come before 463 and
  // node 10 before 2, and as a signed 16-bit number zone 40000 would be negative and come first.
  const std::vector<Node> firstSeen = {{2, 5020, 10, 0}, {40000, 1, 1, 0}, {1, 100, 1, 0},
                                       {2, 5020, 2, 0},  {2, 463, 1, 1},   {2, 463, 1, 0},
                                       {3, 0, 0, 0}};
  for (size_t i = 0; i < firstSeen.size(); ++i) {
    const Node& n = firstSeen[i];
    NodeStats& r = addNode(*run, n.zone, n.net, n.node, n.point);
    // Steps of 100 keep the sixteen values of each node apart from the others': 100 to 115, then
    // 200 to 215, and so on.
    fillCounters(r, static_cast<int32_t>(100 * (i + 1)));
    (*r.line)[i] = kRightHalf;  // each line marked at the node's first-seen position
    r.lastEnd = static_cast<Moment>(i + 1);
  }
  sortNodeTable(run->counts);

  const std::vector<std::string> order = {"1:100/1.0",   "2:463/1.0", "2:463/1.1", "2:5020/2.0",
                                          "2:5020/10.0", "3:0/0.0",   "40000:1/1.0"};
  // Index in firstSeen of each sorted record.
  const std::vector<size_t> from = {2, 5, 4, 3, 0, 6, 1};
  ASSERT_EQ(run->counts.nodeCount, 7);
  for (int i = 0; i < 7; ++i) {
    SCOPED_TRACE(i);
    const NodeStats& r = run->counts.nodeTable[i];
    EXPECT_EQ(addressText(r), order[i]);
    // Sorted entry 0 came from firstSeen[2], so its counters start at 300.
    const int32_t base = static_cast<int32_t>(100 * (from[i] + 1));
    EXPECT_EQ(r.sentMail, base);
    EXPECT_EQ(r.outs, base + 15);
    EXPECT_EQ(r.lastEnd, from[i] + 1);
    // Fatal, because the loop below dereferences the line.
    ASSERT_NE(r.line, nullptr);
    for (int cell = 0; cell < kLineCells; ++cell) {
      EXPECT_EQ((*r.line)[cell], static_cast<size_t>(cell) == from[i] ? kRightHalf : kBlank);
    }
    // The index follows the records to their new places.
    const NodeAddress address = nodeAddress(r);
    EXPECT_EQ(nodeIndexFindKey(run->counts.nodeIndex, run->counts.nodeTable, addressKey(address)),
              i);
    // Looking up a known address must return its new place and add nothing. An index still holding
    // the old places would give a wrong position or a duplicate, which the count of 7 below would
    // reveal.
    EXPECT_EQ(findOrAddNode(run->counts, address), i);
  }
  EXPECT_EQ(run->counts.nodeCount, 7);
  // The entry behind the last record must not be left holding a line after the sort.
  EXPECT_EQ(run->counts.nodeTable[7].line, nullptr);
}

TEST(PostProcessTest, SortsAFullTableLikeTheFieldByFieldOrder) {
  auto run = newRun(2, 1);
  // Few distinct values per field, so that long runs share their zone, net
  // and node; every record carries its first-seen position.
  uint32_t seed = 12345;
  // A fixed seed and unsigned wraparound give the same addresses on each run. The upper 16 bits
  // are used because the low bits of such a generator repeat after short periods.
  auto next = [&seed](uint32_t range) {
    seed = seed * 1103515245u + 12345u;
    return static_cast<uint16_t>((seed >> 16) % range);
  };
  std::vector<NodeAddress> seen;
  while (run->counts.nodeCount < kNodeLimit) {
    // Braces evaluate their items from left to right, so the four draws have a fixed order. The
    // ranges allow 3 * 40 * 9 * 5000 = 5400000 addresses; kNodeLimit has to stay below that for
    // the loop to end.
    const NodeAddress a{next(3), next(40), next(9), next(5000)};
    const int32_t before = run->counts.nodeCount;
    NodeStats& r = run->counts.nodeTable[findOrAddNode(run->counts, a)];
    // An unchanged count means the address was drawn before. Skipping it keeps `ins` of the first
    // record and keeps `seen` in step with the table.
    if (run->counts.nodeCount == before) continue;
    r.ins = before;
    seen.push_back(a);
  }
  std::vector<NodeAddress> expected = seen;
  // The key that addressKey packs gives the point the most weight and the zone the least. Passing
  // the parts in reverse makes the zone weigh most, so comparing keys orders by zone, net, node
  // and point.
  std::sort(expected.begin(), expected.end(), [](const NodeAddress& x, const NodeAddress& y) {
    return addressKey({x.point, x.node, x.net, x.zone}) < addressKey({y.point, y.node, y.net, y.zone});
  });
  sortNodeTable(run->counts);
  for (size_t i = 0; i < expected.size(); ++i) {
    const NodeStats& r = run->counts.nodeTable[i];
    ASSERT_TRUE(recordHolds(r, expected[i])) << i;
    // `ins` holds the record's first-seen position, so it leads back to the address it was stored
    // with and shows that the counters moved together with their key.
    const NodeAddress& first = seen[static_cast<size_t>(r.ins)];
    ASSERT_TRUE(recordHolds(r, first)) << i;
  }
}

// --- buildTotals ----------------------------------------------------------

TEST(PostProcessTest, TotalsSumEveryCounter) {
  auto run = newRun(2, 1);
  fillCounters(addNode(*run, 2, 5020, 1, 0), 1);
  fillCounters(addNode(*run, 2, 5020, 2, 0), 1000);
  NodeStats& third = addNode(*run, 1, 1, 1, 0);
  fillCounters(third, 0);
  // Replaces the 14 from fillCounters, which is why want[14] is worked out separately: 15 + 1014 +
  // 4294967295 = 4294968324.
  third.ins = UINT32_MAX;  // the sum passes 2^32
  third.lastEnd = 99;
  (*third.line)[3] = kFullBlock;
  buildTotals(run->counts);

  const NodeStats& t = run->counts.totals;
  std::vector<uint64_t> want;
  // Counter i is 1 + i in the first node, 1000 + i in the second and i in the third.
  for (uint64_t i = 0; i < 16; ++i) want.push_back(1 + i + 1000 + i + i);
  want[14] = 1 + 14 + 1000 + 14 + uint64_t{UINT32_MAX};
  EXPECT_EQ(counters(t), want);
  // Exact; the report reads the low 32 bits, as 32-bit additions leave them.
  EXPECT_EQ(t.ins, 4294968324u);
  // 4294968324 - 4294967296 = 1028.
  EXPECT_EQ(reportValue(t.ins), 1028);
  // The totals belong to no node, so the key stays 0, and neither the third node's lastEnd nor its
  // marked line is carried over.
  EXPECT_EQ(t.key, 0u);
  EXPECT_EQ(t.lastEnd, 0u);
  EXPECT_EQ(t.line, nullptr);
}

// --- mergeNodeStats -------------------------------------------------------

TEST(PostProcessTest, MergeCellRules) {
  struct Case {
    const char* name;
    uint8_t dest, source, merged;
  };
  // A full destination stays full, and a crash mark in the source turns into a full block over
  // whatever it meets, even a blank. Otherwise a blank on either side yields to the other cell,
  // equal halves stay, and differing cells fill the block. A crash mark thus survives just where
  // the destination already had it and the source is blank.
  const std::vector<Case> cases = {
      {"full destination stays", kFullBlock, kLeftHalf, kFullBlock},
      {"full destination over X", kFullBlock, kCrashMark, kFullBlock},
      {"X becomes full", kBlank, kCrashMark, kFullBlock},
      {"X over a half", kRightHalf, kCrashMark, kFullBlock},
      {"blank takes the source", kBlank, kLeftHalf, kLeftHalf},
      {"blank takes a right half", kBlank, kRightHalf, kRightHalf},
      {"blank over blank", kBlank, kBlank, kBlank},
      {"full source", kLeftHalf, kFullBlock, kFullBlock},
      {"blank source leaves it", kLeftHalf, kBlank, kLeftHalf},
      {"same half", kRightHalf, kRightHalf, kRightHalf},
      {"different halves", kLeftHalf, kRightHalf, kFullBlock},
      {"other halves", kRightHalf, kLeftHalf, kFullBlock},
      {"X stays over blank", kCrashMark, kBlank, kCrashMark},
      {"X under a half", kCrashMark, kLeftHalf, kFullBlock},
      {"X over X", kCrashMark, kCrashMark, kFullBlock},
      {"shade under blank", kLightShade, kBlank, kLightShade},
  };
  // Each rule in every cell of its own, first and last included.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (int cell = 0; cell < kLineCells; ++cell) {
      // Fresh records for each cell, so that a mark from the previous round cannot hide a cell
      // that was wrongly written.
      NodeStats source, dest;
      source.line = newBlankLine();
      dest.line = newBlankLine();
      (*source.line)[cell] = c.source;
      (*dest.line)[cell] = c.dest;
      mergeNodeStats(source, dest);
      ASSERT_EQ((*dest.line)[cell], c.merged) << cell;
      for (int other = 0; other < kLineCells; ++other) {
        if (other != cell) {
          ASSERT_EQ((*dest.line)[other], kBlank) << cell << " " << other;
        }
      }
      // Merging reads the source and must not change it.
      EXPECT_EQ((*source.line)[cell], c.source);
    }
  }
}

TEST(PostProcessTest, MergeSequenceAndAbsentLines) {
  NodeStats dest;
  dest.key = addressKey({5, 0, 0, 0});
  dest.lastEnd = 9;
  dest.line = newBlankLine();
  NodeStats left, right, blank;
  left.line = newBlankLine();
  right.line = newBlankLine();
  blank.line = newBlankLine();
  (*left.line)[0] = kLeftHalf;
  (*right.line)[0] = kRightHalf;
  (*left.line)[1] = kLeftHalf;
  // Gives `left` the counters 10 to 25. `right` and `blank` keep their initial zeros, so merging
  // them changes cells and no sums.
  fillCounters(left, 10);
  left.key = addressKey({2, 0, 0, 0});
  left.lastEnd = 1234;

  // Cell 0 takes the left half, keeps it under the blank line and becomes full with the right
  // half. Cell 1 meets the left half alone and stays at that.
  mergeNodeStats(left, dest);
  EXPECT_EQ((*dest.line)[0], kLeftHalf);
  mergeNodeStats(blank, dest);
  EXPECT_EQ((*dest.line)[0], kLeftHalf);
  mergeNodeStats(right, dest);
  EXPECT_EQ((*dest.line)[0], kFullBlock);
  EXPECT_EQ((*dest.line)[1], kLeftHalf);

  // A source without a line adds its counters only.
  NodeStats lineless;
  fillCounters(lineless, 1);
  const LineCells before = *dest.line;
  mergeNodeStats(lineless, dest);
  EXPECT_EQ(*dest.line, before);
  std::vector<uint64_t> want;
  // Counter i is 10 + i from `left` plus 1 + i from `lineless`.
  for (uint64_t i = 0; i < 16; ++i) want.push_back(10 + i + 1 + i);
  EXPECT_EQ(counters(dest), want);
  // Address and lastEnd of the destination are its own.
  EXPECT_EQ(nodeAddress(dest).zone, 5);
  EXPECT_EQ(dest.lastEnd, 9u);

  // A destination without a line takes the counters and stays lineless.
  NodeStats totals;
  // The destination gets no line made for it, though `left` has one; its `ins` is counter 14 of
  // `left`, 10 + 14 = 24.
  mergeNodeStats(left, totals);
  EXPECT_EQ(totals.line, nullptr);
  EXPECT_EQ(totals.ins, 10 + 14);
}

}  // namespace
