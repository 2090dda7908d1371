// Address patterns, node loops, conditional lines and the period dates,
// expanded into a report held in memory.
#include <gtest/gtest.h>

#include "support/template_lines.h"
#include "support/test_support.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "report/loops.h"
#include "report/patterns.h"
#include "report/template.h"
#include "report/template_line.h"
#include "run/run_state.h"
#include "support/test_run.h"

namespace {

// The rest of a line as a tag that takes it over gets it: `text` cut apart.
struct Rest {
  // The initializer of `line` has run before this body, so compileLine gets an existing object to
  // fill.
  explicit Rest(const char* text) { compileLine(text, *line); }
  // Lends out a raw pointer while the Rest keeps ownership, so the result must not outlive it. A
  // temporary Rest written as a call argument lives until the whole call has finished, which is
  // long enough.
  operator LineRest() const { return {line.get(), 0}; }
  std::unique_ptr<CompiledLine> line = std::make_unique<CompiledLine>();
};

// makeNode narrows each part to 16 bits, so values must lie between 0 and 65535; a larger one
// would wrap to another address.
struct Address {
  int zone, net, node, point;
};

// Sets just the key, the line and `ins`; a test that needs other counters assigns them to the
// record afterwards.
NodeStats makeNode(const Address& a, int ins) {
  NodeStats record;
  record.key = addressKey({static_cast<uint16_t>(a.zone), static_cast<uint16_t>(a.net),
                           static_cast<uint16_t>(a.node), static_cast<uint16_t>(a.point)});
  record.line = newBlankLine();
  record.ins = ins;
  return record;
}

// The run with its report on a memory stream, under TZ=UTC.
class LoopReport : public testing::Test {
 protected:
  void SetUp() override {
    // tzset makes the C library take up the changed TZ, so times convert the same way on every
    // machine.
    setenv("TZ", "UTC", 1);
    tzset();
    run.report.out.stream = open_memstream(&data_, &size_);
    ASSERT_NE(run.report.out.stream, nullptr);
  }
  void TearDown() override {
    // The order matters: the report's own pending text goes to the stream first, fclose then
    // brings data_ and size_ up to date, and the buffer, which open_memstream leaves to its
    // caller, is freed last.
    flushReport(run.report);
    std::fclose(run.report.out.stream);
    std::free(data_);
  }

  // Nodes in ascending address order, as the report finds them.
  void addNodes(const std::vector<Address>& addresses) {
    // Numbers the nodes from 1 in table order, so a printed NodeIns tells which node was current:
    // 2:450/10.0, second in addStationNodes, prints 2.
    int ins = 1;
    for (const Address& a : addresses) run.counts.nodeTable.push_back(makeNode(a, ins++));
    // The count is separate from the vector's size and has to be set with it: `matches` stops at
    // nodeCount, and one test sets it to 0 while the records stay in the table.
    run.counts.nodeCount = static_cast<int32_t>(run.counts.nodeTable.size());
  }

  // Five of the seven nodes are in zone 2, at table indexes 1 to 5 with `ins` 2 to 6. They mix two
  // nets, two nodes in one net, and points with zero and nonzero numbers, so each part of a
  // pattern can make a difference.
  void addStationNodes() {
    addNodes({{1, 1, 1, 0},
              {2, 450, 10, 0},
              {2, 450, 10, 1},
              {2, 450, 20, 0},
              {2, 450, 20, 3},
              {2, 451, 1, 0},
              {3, 7, 7, 0}});
  }

  // Text passes through two buffers, the report's and the stream's, and data_ is current just
  // after both are flushed. Nothing is cleared, so each call returns everything written since
  // SetUp.
  std::string report() {
    flushReport(run.report);
    std::fflush(run.report.out.stream);
    return std::string(data_, size_);
  }

  // Expands `text` as one template line.
  TagResult expand(const std::string& text) {
    std::vector<char> line(text.begin(), text.end());
    // Pads the copy with zeros to the full line size, which also terminates it. The text must be
    // shorter than kTemplateLineSize, since resize would cut a longer one and leave no terminator.
    line.resize(kTemplateLineSize, '\0');
    return expandLine(run.report, line.data());
  }

  TestRun run;

 private:
  // Written by the memory stream and valid after a flush or close. The buffer may move as it
  // grows, so the pointer must not be kept across further writes.
  char* data_ = nullptr;
  size_t size_ = 0;
};

// Writes the point even when it is 0, so expected lists say "2:450/10.0" and not "2:450/10".
std::string addressOf(const NodeStats& record) {
  const NodeAddress a = nodeAddress(record);
  return std::to_string(a.zone) + ":" + std::to_string(a.net) + "/" + std::to_string(a.node) +
         "." + std::to_string(a.point);
}

// Addresses of the records that `pattern` matches, in table order.
std::vector<std::string> matches(const TestRun& run, const char* pattern) {
  AddressPattern parsed;
  EXPECT_TRUE(parseAddressPattern(pattern, &parsed)) << pattern;
  std::vector<std::string> found;
  for (int i = 0; i < run.counts.nodeCount; ++i) {
    if (matchAddressPattern(parsed, run.counts.nodeTable[i])) {
      found.push_back(addressOf(run.counts.nodeTable[i]));
    }
  }
  return found;
}

TEST_F(LoopReport, PatternsSelectTheirNodes) {
  addStationNodes();
  struct Case {
    const char* pattern;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"*:*/*.*",
       {"1:1/1.0", "2:450/10.0", "2:450/10.1", "2:450/20.0", "2:450/20.3", "2:451/1.0",
        "3:7/7.0"}},
      {"2:450/*.0", {"2:450/10.0", "2:450/20.0"}},
      {"!2:*/*.*", {"1:1/1.0", "3:7/7.0"}},
      {"2:450/20.", {"2:450/20.0"}},
      {"2:450/*.!", {"2:450/10.1", "2:450/20.3"}},
      {"2:!450/*.*", {"2:451/1.0"}},
      {"2:450/20.3", {"2:450/20.3"}},
      {"002:0450/010.0", {"2:450/10.0"}},
      {"9:*/*.*", {}},
      // Numbers beyond 32 bits are not reduced: 2^32 + 2 is not zone 2.
      {"4294967298:*/*.*", {}},
      {"!4294967298:1/*.*", {"1:1/1.0"}},
      {"99999999999999999999999:*/*.*", {}},
      // Only the first 28 characters count: the letters after them do not.
      {"2:450/10.0000000000000000000xyz", {"2:450/10.0"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(matches(run, c.pattern), c.expected) << c.pattern;
  }
}

TEST(AddressPattern, PartsAndModes) {
  AddressPattern p;
  ASSERT_TRUE(parseAddressPattern("!2:*/.!", &p));
  EXPECT_EQ(p.zone.mode, PartMode::NotEqual);
  EXPECT_EQ(p.zone.value, 2);
  EXPECT_EQ(p.net.mode, PartMode::Any);
  EXPECT_EQ(p.node.mode, PartMode::Equal);
  EXPECT_EQ(p.node.value, 0);
  EXPECT_EQ(p.point.mode, PartMode::NotEqual);
  EXPECT_EQ(p.point.value, 0);

  // Goes into the same `p` as the first pattern, so the parser has to set the modes anew: the zone
  // changes from NotEqual back to Equal.
  ASSERT_TRUE(parseAddressPattern(":/.", &p));
  EXPECT_EQ(p.zone.mode, PartMode::Equal);
  EXPECT_EQ(p.point.mode, PartMode::Equal);
}

TEST(AddressPattern, InvalidPatterns) {
  const char* const invalid[] = {
      nullptr,
      "",
      "2:450/10",       // three parts
      " 2:450/*.*",     // a blank after the comma
      "2:450/*.* ",
      "2:450/*5.0",     // a star with digits
      "2:450/**.0",
      "2:-450/*.0",     // a negative number
      "+2:450/*.0",
      "!!2:450/*.0",
      "!*:450/*.0",
      "2:45a/1.0",
      "2:450/1.0.1",    // a second full stop stays in the point part
      "2:450/1/2.0",    // a second slash stays in the node part
      "2/450:1.0",      // no slash after the colon
      "2.450:1/0",      // no full stop after the slash
      // The full stop lies beyond the first 28 characters.
      "*:*/0000000000000000000000000.0",
  };
  for (const char* text : invalid) {
    AddressPattern p;
    EXPECT_FALSE(parseAddressPattern(text, &p)) << (text ? text : "(null)");
  }
}

TEST_F(LoopReport, AddressCellIsSixteenColumnsOrWider) {
  addNodes({{2, 450, 10, 0}, {65535, 65535, 65535, 65535}});
  writeAddressCell(run.report, run.counts.nodeTable[0]);
  writeAddressCell(run.report, run.counts.nodeTable[1]);
  // The first address has 10 characters and gets 6 blanks to fill 16 columns. The second has 23,
  // more than the column, and is still followed by one blank to keep it apart from what comes
  // next.
  EXPECT_EQ(report(), "2:450/10.0      65535:65535/65535.65535 ");
}

TEST_F(LoopReport, AllStarCycleVisitsEveryNodeInOrder) {
  addStationNodes();
  // With an empty rest, each node's line is its address cell and a line end.
  ASSERT_EQ(tagNodeCycle(run.report, Rest(""), "*:*/*.*"), TagResult::kWritten);
  EXPECT_EQ(report(),
            "1:1/1.0         \n"
            "2:450/10.0      \n"
            "2:450/10.1      \n"
            "2:450/20.0      \n"
            "2:450/20.3      \n"
            "2:451/1.0       \n"
            "3:7/7.0         \n");
  EXPECT_EQ(run.report.cycleCount, run.counts.nodeCount);
  // Each node's line has brought its own line end, so the flag asks for the template line's own to
  // be left out; otherwise a blank line would follow the list.
  EXPECT_TRUE(run.report.suppressNewline);
  EXPECT_EQ(run.report.currentNode, &run.counts.nodeTable[6]);
}

TEST_F(LoopReport, CycleLinePrefixAndNodeValues) {
  addStationNodes();
  // The pattern selects the records with `ins` 2 and 4, and width 3 pads them on the left to "[
  // 2]" and "[  4]".
  ASSERT_EQ(expand("Net: #NodeCycle,2:450/*.0#[#NodeIns,Int,3#]"), TagResult::kWritten);
  // Shows by its place right under the last node that the cycle's template line added no line end
  // of its own. Afterwards the flag is down again.
  ASSERT_EQ(expand("end"), TagResult::kWritten);
  // The text before the tag stands once, in front of the first node.
  EXPECT_EQ(report(),
            "Net: 2:450/10.0      [  2]\n"
            "2:450/20.0      [  4]\n"
            "end\n");
  EXPECT_EQ(run.report.cycleCount, 2);
  EXPECT_FALSE(run.report.suppressNewline);
}

TEST_F(LoopReport, CycleCountInsideTheLoopCountsNodesDone) {
  addStationNodes();
  // On the first node's line cycleCount is 0, so the conditional drops the
  // rest of that line, its line end included.
  ASSERT_EQ(expand("#NodeCycle,2:450/*.0#[#NodeIns#]#IfCycleNodes# more"), TagResult::kWritten);
  // On the second node's line cycleCount is 1, so " more" and the line end are written. The first
  // line lost both, which is why the second address follows "[2]" directly.
  EXPECT_EQ(report(), "2:450/10.0      [2]2:450/20.0      [4] more\n");
}

TEST_F(LoopReport, CycleWithoutMatchLeavesNoLineEnd) {
  addStationNodes();
  // Preset to a known node, to show that a cycle without a match leaves currentNode alone.
  run.report.currentNode = &run.counts.nodeTable[0];
  // "Points: " is written before the tag finds no match, so it stays, but without a line end. The
  // second cycle adds nothing, and "next" continues the same line.
  ASSERT_EQ(expand("Points: #NodeCycle,9:*/*.*#never #NodeIns#"), TagResult::kWritten);
  ASSERT_EQ(expand("#NodeCycle,9:*/*.*#"), TagResult::kWritten);
  ASSERT_EQ(expand("next"), TagResult::kWritten);
  EXPECT_EQ(report(), "Points: next\n");
  EXPECT_EQ(run.report.cycleCount, 0);
  EXPECT_EQ(run.report.currentNode, &run.counts.nodeTable[0]);
}

TEST_F(LoopReport, IfCycleNodesFollowsTheLastCycle) {
  addStationNodes();
  // Begins as if no node had matched, so the first conditional drops its line whole. The zone 3
  // cycle then sets the count to 1 and the zone 4 cycle sets it back to 0, which decides the
  // conditionals after them.
  run.report.cycleCount = 0;
  ASSERT_EQ(expand("#IfCycleNodes#before any cycle"), TagResult::kWritten);
  ASSERT_EQ(expand("#NodeCycle,3:*/*.*#"), TagResult::kWritten);
  ASSERT_EQ(expand("#IfCycleNodes#after a match"), TagResult::kWritten);
  ASSERT_EQ(expand("#NodeCycle,4:*/*.*#"), TagResult::kWritten);
  ASSERT_EQ(expand("#IfCycleNodes#after no match"), TagResult::kWritten);
  // Text before a failed conditional stays and the line end goes with the dropped rest, so "x "
  // and "y" share a line.
  ASSERT_EQ(expand("x #IfCycleNodes#dropped"), TagResult::kWritten);
  ASSERT_EQ(expand("y"), TagResult::kWritten);
  EXPECT_EQ(report(), "3:7/7.0         \nafter a match\nx y\n");
}

TEST_F(LoopReport, ConditionalsWithNothingAfterThem) {
  addStationNodes();
  // With a count of 1 and seven nodes both conditionals hold, and each empty remainder still
  // writes its line end: these are the two newlines that begin the expected text.
  run.report.cycleCount = 1;
  ASSERT_EQ(expand("#IfNodes#"), TagResult::kWritten);
  ASSERT_EQ(expand("#IfCycleNodes#"), TagResult::kWritten);
  run.report.cycleCount = 0;
  ASSERT_EQ(expand("#IfCycleNodes#"), TagResult::kWritten);
  // The records stay in the table; the count alone makes #IfNodes# drop its line.
  run.counts.nodeCount = 0;
  ASSERT_EQ(expand("#IfNodes#"), TagResult::kWritten);
  ASSERT_EQ(expand("Nodes: #IfNodes#found"), TagResult::kWritten);
  ASSERT_EQ(expand("!"), TagResult::kWritten);
  EXPECT_EQ(report(), "\n\nNodes: !\n");
}

TEST_F(LoopReport, IfNodesKeepsItsLine) {
  addStationNodes();
  // A conditional that holds lets later tags on its line work as usual, so "found " counts as text
  // before the cycle and stands once.
  ASSERT_EQ(expand("Nodes: #IfNodes#found #NodeCycle,1:*/*.*#"), TagResult::kWritten);
  ASSERT_EQ(expand("done"), TagResult::kWritten);
  EXPECT_EQ(report(), "Nodes: found 1:1/1.0         \ndone\n");
}

TEST_F(LoopReport, InvalidPatternIsReportedWhole) {
  addStationNodes();
  const char* const patterns[] = {
      "2:450/10",
      " 2:450/*.*",
      "2:450/*5.0",
      "2:-450/*.0",
      "*:*/0000000000000000000000000.0",
      "",
  };
  for (const char* pattern : patterns) {
    // A nonzero count from before must not survive a failed tag, or a following #IfCycleNodes#
    // would take it for a match.
    run.report.cycleCount = 5;
    testing::internal::CaptureStdout();
    EXPECT_EQ(tagNodeCycle(run.report, Rest("rest"), pattern), TagResult::kFailed);
    // The pattern is quoted with its blanks and in full length, not cut to the 28 characters that
    // count for matching. The message starts with a newline and ends without one.
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              std::string("\nERROR: Invalid address '") + pattern + "' in template");
    EXPECT_EQ(run.report.cycleCount, 0);
  }
  testing::internal::CaptureStdout();
  // A missing pattern gives the same message as an empty one.
  EXPECT_EQ(tagNodeCycle(run.report, Rest(""), nullptr), TagResult::kFailed);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "\nERROR: Invalid address '' in template");
  // The pattern is refused before the first address cell, so nothing reaches the report.
  EXPECT_EQ(report(), "");
  EXPECT_FALSE(run.report.suppressNewline);
}

TEST_F(LoopReport, FailureInsideTheRemainderStopsTheLoop) {
  addStationNodes();
  testing::internal::CaptureStdout();
  EXPECT_EQ(tagNodeCycle(run.report, Rest(" #NodeIns,Hours#"), "2:*/*.*"), TagResult::kFailed);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Unknown type modifier 'Hours'");
  // The 16-column cell and the blank before the bad tag were already written and stay. Four more
  // nodes would match, but the loop ends here, and the unfinished node is not counted.
  EXPECT_EQ(report(), "2:450/10.0       ");
  EXPECT_EQ(run.report.cycleCount, 0);
  EXPECT_FALSE(run.report.suppressNewline);
}

// A node line is read once for all nodes; each node must still get the
// line that expanding the remainder afresh for it would write, messages
// and failures included.
TEST_F(LoopReport, NodeLinesReadOnceMatchLinesExpandedAfresh) {
  addStationNodes();
  // Gives each node its own values, so one carried over from the node before would show: NodeOuts
  // runs 6, 5, 4, 3, 2 through zone 2. outElapsed is unsigned, so -1 is stored as 2^64 - 1, and it
  // is nonzero for each node of zone 2, where one remainder divides by it.
  for (size_t i = 0; i < run.counts.nodeTable.size(); ++i) {
    NodeStats& record = run.counts.nodeTable[i];
    const int32_t n = static_cast<int32_t>(i);
    record.outs = 7 - n;
    record.recvMail = n * 123457;
    record.sentFiles = n * 98765431;
    record.inElapsed = n * 4000;
    record.outElapsed = -n;
  }
  run.counts.totals.ins = 99;
  run.counts.dialCount = 12;
  // No expected text is listed, because both loops run each remainder and are compared with each
  // other. A new line can be added without working out its output or whether it fails.
  const char* const remainders[] = {
      "",
      " plain text",
      "#NodeIns# #NodeOuts,Int,-5#|#NodeIns*(NodeOuts+2)/3,Int,6#|",
      "#NodeRecvMail,Size# #NodeSentFiles,Size,-# #NodeInElapsed,Time# #NodeInElapsed,Time,ZeroHour#",
      "#NodeOutElapsed,time,zerohour# #nodeins,INT,3# #NODERECVMAIL,size#",
      "#(NodeIns+(NodeOuts# #5+# #-3# #7/0# #100/NodeOutElapsed# #4294967295*2#",
      "#TotalIns+TotalDials-NodeIns# #NodeLinks# #TotalLinks#",
      "##  #,Int,4# #NodeIns,,9#",
      "#NodeIns,Int,0# after",
      "#NodeGraph# #NodeIns#",
      "#TotalGraph,2:*/*.*# #NodeIns#",
      "#StartDate# #EndTime# #Scale#",
      "#NodeIns,Hours#",
      "#NodeIns# #Nodes# never",
      "#NodeIns)# x",
      "#NodeIns$2#",
      "#NodeIns# #unclosed",
      "[#IfCycleNodes#more]",
      "#NodeIns# #IfNodes#and #NodeOuts#",
      "#NodeCycle,3:*/*.*#inner #NodeIns#",
  };
  for (const char* text : remainders) {
    SCOPED_TRACE(text);
    // The report keeps growing over the cases, so its length here marks where this case's text
    // begins.
    const std::string before = report();
    // A cycle that succeeds leaves this flag set; clearing it before each of the two loops gives
    // them the same start.
    run.report.suppressNewline = false;
    testing::internal::CaptureStdout();
    const TagResult result = tagNodeCycle(run.report, Rest(text), "2:*/*.*");
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string got = report().substr(before.size());
    const int32_t cycles = run.report.cycleCount;

    // The same loop, each node expanding its own copy of the line.
    run.report.suppressNewline = false;
    // Must begin at 0, as #IfCycleNodes# in a remainder reads the count while the loop runs.
    run.report.cycleCount = 0;
    testing::internal::CaptureStdout();
    TagResult expected = TagResult::kWritten;
    for (const NodeStats& record : run.counts.nodeTable) {
      if (nodeAddress(record).zone != 2) continue;
      writeAddressCell(run.report, record);
      // Set before the expansion, since the node tags in the line take their values from
      // currentNode.
      run.report.currentNode = &record;
      char copy[kTemplateLineSize] = "";
      std::strcpy(copy, text);
      // Raised around the expansion and lowered before the result is looked at, so a failing line
      // leaves the depth balanced too.
      ++run.report.cycleDepth;
      const TagResult expanded = expandLine(run.report, copy);
      --run.report.cycleDepth;
      if (expanded == TagResult::kFailed) {
        expected = TagResult::kFailed;
        break;
      }
      // Comes after the failure check, so a node whose line failed is not counted.
      ++run.report.cycleCount;
    }
    EXPECT_EQ(out, testing::internal::GetCapturedStdout());
    // The second loop's text starts behind the earlier cases and the first loop's text, hence the
    // sum of both lengths.
    EXPECT_EQ(got, report().substr(before.size() + got.size()));
    EXPECT_EQ(result, expected);
    EXPECT_EQ(cycles, run.report.cycleCount);
  }
}

TEST_F(LoopReport, PeriodDatesAndTimes) {
  run.settings.periodStart = utc(1999, 3, 5, 0, 0);
  // The added 59 seconds make it 23:59:59, which must print as 23:59 and not round up into the
  // next day.
  run.settings.periodEnd = utc(2026, 12, 21, 23, 59) + 59;
  tagStartDate(run.report);
  // The tag functions write their own text and no separators, so the test adds them, with lengths
  // that leave out the terminator.
  reportWrite(run.report, " ", 1);
  tagStartTime(run.report);
  reportWrite(run.report, " - ", 3);
  tagEndDate(run.report);
  reportWrite(run.report, " ", 1);
  tagEndTime(run.report);
  EXPECT_EQ(report(), "5 Mar 1999 00:00 - 21 Dec 2026 23:59");
}

TEST_F(LoopReport, DateTagsInATemplateLine) {
  addStationNodes();
  run.settings.periodStart = utc(2026, 1, 9, 8, 5);
  run.settings.periodEnd = utc(2026, 10, 15, 17, 30);
  // The modifiers x and y after StartDate have no effect. Days print without a leading zero, hours
  // and minutes with one.
  ASSERT_EQ(expand("From #StartDate,x,y# #StartTime# to #EndDate# #EndTime#."), TagResult::kWritten);
  EXPECT_EQ(report(), "From 9 Jan 2026 08:05 to 15 Oct 2026 17:30.\n");
}

// The placeholder at index 0 lets a month number from 1 to 12 index the table directly.
TEST(MonthNames, TableOfThirteen) {
  EXPECT_STREQ(monthNames[0], "???");
  EXPECT_STREQ(monthNames[1], "Jan");
  EXPECT_STREQ(monthNames[12], "Dec");
}

}  // namespace
