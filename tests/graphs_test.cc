// Character graphs over the work window, drawn into a report held in memory.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "report/graphs.h"
#include "report/template.h"
#include "report/template_line.h"
#include "report/values.h"
#include "run/run_state.h"
#include "support/template_lines.h"
#include "support/test_run.h"

namespace {

// Draws the report's axes, slot graphs, busy graph and pattern totals into a memory stream and
// compares the bytes with hand-built text. The base fixture owns the run and the stream. A test
// picks a window with setWindow, fills node lines or busy series, calls a drawing function and
// reads the result through take, which also empties the stream for the next call. Only the text is
// emptied: the current node and the pattern totals stay in the report between calls, and several
// tests rely on that. Two derived fixtures add stacked busy figures and three nodes in two nets.
std::string repeat(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

// One byte each, held as strings rather than characters so that + and repeat can join them; a
// column of the graph is therefore one byte of the expected text.
const std::string kCross = "\xC5";
const std::string kRule = "\xC4";
const std::string kTick = "\xB3";

class GraphReport : public testing::Test {
 protected:
  void SetUp() override {
    // The stream sets data_ and size_ only when it is flushed or closed, so neither may be read
    // before that.
    run.report.out.stream = open_memstream(&data_, &size_);
    ASSERT_NE(run.report.out.stream, nullptr);
    // Midnight start with two slots an hour gives 48 columns in which column n shows slot n. Tests
    // that set no window of their own index their expected text by slot for this reason.
    setWindow(0, 0, 24, 2);
  }
  void TearDown() override {
    flushReport(run.report);
    std::fclose(run.report.out.stream);
    // The buffer of open_memstream belongs to the caller and outlives fclose, so it is freed
    // separately, and only after the stream is closed.
    std::free(data_);
  }

  void setWindow(int startHour, int startMinute, int gridHours, int slotsPerHour) {
    // Only a 24-hour grid from hour 0 counts as the whole day. A grid of 24 hours from another
    // hour stays a span of hours, and the start minute plays no part in the choice.
    run.settings.workWindow.span =
      gridHours == 24 && startHour == 0 ? WindowSpan::kWholeDay : WindowSpan::kHours;
    run.settings.workWindow.start.hour = static_cast<uint8_t>(startHour);
    run.settings.workWindow.start.minute = static_cast<uint8_t>(startMinute);
    run.settings.timeGrid.gridHours = gridHours;
    run.settings.timeGrid.slotsPerHour = slotsPerHour;
  }

  // Appends a node with a blank line of its own, so that a test can set single slots at once. The
  // callers finish with the returned reference before they add the next node, so none depends on
  // it surviving the table's growth.
  NodeStats& addNode(int zone, int net, int node, int point) {
    NodeStats record;
    record.key = addressKey({static_cast<uint16_t>(zone), static_cast<uint16_t>(net),
                             static_cast<uint16_t>(node), static_cast<uint16_t>(point)});
    record.line = newBlankLine();
    run.counts.nodeTable.push_back(std::move(record));
    // The count is held apart from the table and has to follow its size after each addition.
    run.counts.nodeCount = static_cast<int32_t>(run.counts.nodeTable.size());
    return run.counts.nodeTable.back();
  }

  // Takes what was written so far, leaving the report empty.
  std::string take() {
    // The order matters: the report's pending text goes to the stream first, closing then settles
    // data_ and size_, and only after the copy may the buffer be freed. A fresh stream replaces
    // the closed one, so the report can be written again at once.
    flushReport(run.report);
    std::fclose(run.report.out.stream);
    std::string text(data_, size_);
    std::free(data_);
    data_ = nullptr;
    run.report.out.stream = open_memstream(&data_, &size_);
    return text;
  }

  TestRun run;

 private:
  char* data_ = nullptr;
  size_t size_ = 0;
};

// Scale, hour labels and rule must have the same width, gridHours * slotsPerHour. A label is
// padded to the slots of an hour: 6 slots give "22" and four blanks, while 2 slots leave no gap
// between two-digit hours. The window 08:30-17:30 touches ten clock hours, 8 to 17, and
// 10:00-10:30 on a 25-hour grid shows hour 10 at both ends.
TEST_F(GraphReport, AxesOverTheWindow) {
  struct Case {
    const char* window;
    int startHour, startMinute, gridHours, slotsPerHour;
    std::string scale;
    std::string timeLine;
  };
  const Case cases[] = {
      {"whole day", 0, 0, 24, 2, repeat(kCross + kRule, 24),
       "0 1 2 3 4 5 6 7 8 9 1011121314151617181920212223"},
      {"22:00-06:00", 22, 0, 8, 6, repeat(kCross + repeat(kRule, 5), 8),
       "22    23    0     1     2     3     4     5     "},
      {"08:30-17:30", 8, 30, 10, 5, repeat(kCross + repeat(kRule, 4), 10),
       "8    9    10   11   12   13   14   15   16   17   "},
      {"10:00-10:30", 10, 0, 25, 2, repeat(kCross + kRule, 25),
       "10111213141516171819202122230 1 2 3 4 5 6 7 8 9 10"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.window);
    setWindow(c.startHour, c.startMinute, c.gridHours, c.slotsPerHour);
    tagScale(run.report);
    EXPECT_EQ(take(), c.scale);
    tagTimeLine(run.report);
    EXPECT_EQ(take(), c.timeLine);
    tagLine(run.report);
    EXPECT_EQ(take(), repeat(kRule, c.gridHours * c.slotsPerHour));
  }
}

TEST_F(GraphReport, ColumnsMapToSlotsOfTheDay) {
  setWindow(22, 0, 8, 6);
  EXPECT_EQ(graphColumns(run.settings), 48);
  // The first slot is start hour times slots per hour, 22 * 6 = 132. A day has 144 slots, so
  // column 11 reaches 143, column 12 wraps to 0 and column 47 is 132 + 47 - 144 = 35.
  EXPECT_EQ(columnSlot(run.settings, 0), 132);
  EXPECT_EQ(columnSlot(run.settings, 11), 143);
  EXPECT_EQ(columnSlot(run.settings, 12), 0);
  EXPECT_EQ(columnSlot(run.settings, 47), 35);

  setWindow(8, 30, 10, 5);
  EXPECT_EQ(graphColumns(run.settings), 50);
  // The start minute does not shift the columns: 08:30 begins at slot 8 * 5 = 40, the full hour.
  // Hour columns are thus the multiples of 5, which 45 is and 49 is not.
  EXPECT_EQ(columnSlot(run.settings, 0), 40);
  EXPECT_TRUE(isHourColumn(run.settings, 45));
  EXPECT_FALSE(isHourColumn(run.settings, 49));
}

// A drawn line holds, column by column, the cell of columnSlot, with a tick
// in each blank hour column; also for grids that wrap past midnight more
// than once.
TEST_F(GraphReport, SlotLinesFollowTheColumnMap) {
  struct Case {
    int startHour, gridHours, slotsPerHour;
  };
  // The case 23, 29, 2 has 58 columns from slot 46 of a 48-slot day, so it passes midnight twice
  // and ends on slot 7. The case 5, 1, 4 is a single hour, slots 20 to 23.
  const Case cases[] = {{0, 24, 2}, {22, 8, 6}, {8, 10, 5}, {23, 29, 2}, {13, 19, 3}, {5, 1, 4}};
  LineCells cells;
  for (int slot = 0; slot < kLineCells; ++slot) {
    // Blanks at every third slot put both blank and filled cells under hour columns when an hour
    // has 2, 4 or 5 slots. With 3 or 6 slots all hour columns are blank.
    cells[slot] = slot % 3 == 0 ? kBlank : static_cast<uint8_t>('A' + slot % 26);
  }
  for (const Case& c : cases) {
    // Names the case by hour and grid length, such as 2208 for 22 and 8.
    SCOPED_TRACE(c.startHour * 100 + c.gridHours);
    setWindow(c.startHour, 0, c.gridHours, c.slotsPerHour);
    std::string expected, blank;
    for (int column = 0; column < graphColumns(run.settings); ++column) {
      const char cell = static_cast<char>(cells[columnSlot(run.settings, column)]);
      const bool tick = isHourColumn(run.settings, column);
      // A tick replaces only a blank; a letter in an hour column stays.
      expected += cell == ' ' && tick ? kTick : std::string(1, cell);
      blank += tick ? kTick : " ";
    }
    drawSlotLine(run.report, &cells);
    EXPECT_EQ(take(), expected);
    drawSlotLine(run.report, nullptr);
    EXPECT_EQ(take(), blank);
  }
}

TEST_F(GraphReport, NodeGraphDrawsTheCurrentLineWithTicks) {
  NodeStats& node = addNode(2, 450, 10, 0);
  (*node.line)[0] = 0xDD;
  (*node.line)[1] = 0xDB;
  (*node.line)[3] = 'X';
  (*node.line)[4] = 0xDE;
  (*node.line)[47] = 0xDB;
  run.report.currentNode = &node;
  tagNodeGraph(run.report);
  // Column 2 is a blank hour column and gets a tick, while column 4 is an hour column too but
  // keeps its own mark.
  EXPECT_EQ(take(), "\xDD\xDB\xB3X\xDE " + repeat(kTick + " ", 20) + kTick + "\xDB");

  // Past midnight column 12 shows slot 0.
  setWindow(22, 0, 8, 6);
  tagNodeGraph(run.report);
  const std::string hour = kTick + "     ";
  // Slots 132 to 143 fill the first two hours with blanks. Slot 2 now lies in column 14, inside an
  // hour, so it stays blank where it had a tick before. Slot 47 is past the last shown slot, 35,
  // and its mark does not appear.
  EXPECT_EQ(take(), repeat(hour, 2) + "\xDD\xDB X\xDE " + repeat(hour, 5));
}

TEST_F(GraphReport, EmptyLinesShowOnlyTicks) {
  const std::string ticks = repeat(kTick + " ", 24);
  // No current node, a node without a line, a run without a bad line and a null argument must all
  // draw the same ticks and not fail.
  run.report.currentNode = nullptr;
  tagNodeGraph(run.report);
  EXPECT_EQ(take(), ticks);

  NodeStats& node = addNode(2, 450, 10, 0);
  node.line.reset();
  run.report.currentNode = &node;
  tagNodeGraph(run.report);
  EXPECT_EQ(take(), ticks);

  tagBadGraph(run.report);
  EXPECT_EQ(take(), ticks);
  drawSlotLine(run.report, nullptr);
  EXPECT_EQ(take(), ticks);
}

TEST_F(GraphReport, BadGraphShadesItsSlots) {
  run.counts.badLine = newBlankLine();
  (*run.counts.badLine)[0] = 0xB0;
  (*run.counts.badLine)[5] = 0xB1;
  (*run.counts.badLine)[46] = 0xB2;
  (*run.counts.badLine)[47] = 0xDB;
  tagBadGraph(run.report);
  EXPECT_EQ(take(), "\xB0 " + kTick + " " + kTick + "\xB1" + repeat(kTick + " ", 20) +
                        "\xB2\xDB");
}

// Splits the busy graph into its rows; the last has no line end.
std::vector<std::string> rowsOf(const std::string& text) {
  // Starting with one row makes n line ends give n + 1 rows. A line end after the last row would
  // add an empty twelfth one and fail the size checks of the callers.
  std::vector<std::string> rows(1);
  for (char c : text) {
    if (c == '\n') {
      rows.emplace_back();
    } else {
      rows.back() += c;
    }
  }
  return rows;
}

class BusyGraphReport : public GraphReport {
 protected:
  void SetUp() override {
    // The base must open the stream and set the whole-day window first; the columns named below
    // are slots of that window.
    GraphReport::SetUp();
    // Column 0 totals 5, column 1 totals 6, column 2 totals 96 over all
    // kinds, column 3 holds External 50 and Outgoing 20, column 4 sums far
    // beyond 32 bits.
    run.counts.busyPercent[kBusyAnswer][0] = 5;
    run.counts.busyPercent[kBusyIncoming][1] = 6;
    run.counts.busyPercent[kBusyExternal][2] = 10;
    run.counts.busyPercent[kBusyTerminal][2] = 10;
    run.counts.busyPercent[kBusyBBS][2] = 10;
    run.counts.busyPercent[kBusyAnswer][2] = 10;
    run.counts.busyPercent[kBusyDial][2] = 10;
    run.counts.busyPercent[kBusyIncoming][2] = 10;
    run.counts.busyPercent[kBusyOutgoing][2] = 36;
    run.counts.busyPercent[kBusyExternal][3] = 50;
    run.counts.busyPercent[kBusyOutgoing][3] = 20;
    // Seven times INT32_MAX needs a 64-bit sum; a wrapped total could turn negative and leave the
    // column empty.
    for (BusySeries& series : run.counts.busyPercent) series[4] = INT32_MAX;
  }
};

// Kinds stack from the bottom in legend order, External first. The expected cells fit a threshold
// of more than 5 percent for the lowest row and 9 more for each row above: 5, 14, 23, up to 95. So
// 5 draws nothing and 6 one cell, 50 fills five rows, 70 eight, and 96 all eleven. In column 3
// External takes the five lowest rows and Outgoing the next three. In column 4 External alone
// passes every threshold and hides the rest.
TEST_F(BusyGraphReport, StacksTheKindsInRows) {
  tagBusyGraph(run.report, "1234567", "50%");
  const std::vector<std::string> rows = rowsOf(take());
  ASSERT_EQ(rows.size(), 11u);

  const std::string border = " " + repeat(kRule, 14) + "\xB4";
  const std::string heads[11] = {
      border,
      "  Legend:      \xB3",
      border,
      " 1 External    \xB3",
      " 2 Terminal    \xB3",
      " 3 BBS         \xC3",
      " 4 Answer      \xB3",
      " 5 Dial        \xB3",
      " 6 Incoming    \xB3",
      " 7 Outgoing    \xB3",
      border,
  };
  // Columns 0 to 4 of each row.
  const std::string bars[11] = {
      "  7 1", "  7 1", "  7 1", "  771", "  671", "\xC4\xC4" "671",
      "  511", "  411", "  311", "  211", " 6111",
  };
  for (int r = 0; r < 11; ++r) {
    SCOPED_TRACE(r);
    // Row 5 is the middle line: its empty cells are rules instead of blanks, and the caption
    // follows the last column. The 43 cells are the 48 columns less the five in bars.
    const std::string empty = r == 5 ? repeat(kRule, 43) : std::string(43, ' ');
    const std::string caption = r == 5 ? "50%" : "";
    EXPECT_EQ(rows[r], heads[r] + bars[r] + empty + caption);
  }
}

TEST_F(BusyGraphReport, CharacterArgumentOfSevenOrDefault) {
  // One character short, one too many, empty and null must each fall back to the default shades; a
  // partial set is never mixed with them.
  const char* const others[] = {"123456", "12345678", "", nullptr};
  for (const char* characters : others) {
    SCOPED_TRACE(characters ? characters : "(null)");
    tagBusyGraph(run.report, characters, characters ? "cap" : nullptr);
    const std::vector<std::string> rows = rowsOf(take());
    ASSERT_EQ(rows.size(), 11u);
    EXPECT_EQ(rows[3].substr(0, 16), " \xDB External    \xB3");
    EXPECT_EQ(rows[6].substr(0, 16), " \xB2 Answer      \xB3");
    EXPECT_EQ(rows[8].substr(0, 16), " \xB1 Incoming    \xB3");
    EXPECT_EQ(rows[9].substr(0, 16), " \xB0 Outgoing    \xB3");
    // Column 2 from the top: Outgoing, then Incoming from row 4 on.
    EXPECT_EQ(rows[0].substr(16, 5), "  \xB0 \xDB");
    EXPECT_EQ(rows[4].substr(16, 5), "  \xB1\xB0\xDB");
    // A legend of 16 and 48 columns make 64, where the caption starts. A null caption adds
    // nothing, not even padding.
    EXPECT_EQ(rows[5].size(), 16u + 48u + (characters ? 3u : 0u));
    if (characters) {
      EXPECT_EQ(rows[5].substr(64), "cap");
    }
  }
}

TEST_F(BusyGraphReport, FollowsTheWindowAndItsSlots) {
  setWindow(22, 0, 8, 6);
  // The 40 percent in slot 132 fills four rows, 7 to 10, of column 0. Row 6 needs more than 41 and
  // stays empty there.
  run.counts.busyPercent[kBusyDial][132] = 40;
  tagBusyGraph(run.report, "1234567", nullptr);
  const std::vector<std::string> rows = rowsOf(take());
  ASSERT_EQ(rows.size(), 11u);
  // Column 0 shows slot 132; columns 12 to 16 show slots 0 to 4.
  EXPECT_EQ(rows[6].substr(16), repeat(" ", 14) + "511" + repeat(" ", 31));
  EXPECT_EQ(rows[7].substr(16), "5" + repeat(" ", 13) + "411" + repeat(" ", 31));
  EXPECT_EQ(rows[10].substr(16), "5" + repeat(" ", 11) + " 6111" + repeat(" ", 31));
}

class TotalGraphReport : public GraphReport {
 protected:
  void SetUp() override {
    GraphReport::SetUp();
    // Two nodes share net 450 and overlap in slot 3; the third, in net 451, has figures and a slot
    // of its own that would show up in a sum that wrongly included it.
    NodeStats& a = addNode(2, 450, 10, 0);
    a.ins = 3;
    a.inMail = 1000;
    (*a.line)[3] = 0xDD;
    (*a.line)[9] = 'X';
    NodeStats& b = addNode(2, 450, 20, 0);
    b.ins = 4;
    b.inMail = 500;
    (*b.line)[3] = 0xDD;
    (*b.line)[5] = 0xDE;
    NodeStats& c = addNode(2, 451, 1, 0);
    c.ins = 100;
    (*c.line)[7] = 0xDB;
  }
};

TEST_F(TotalGraphReport, SumsTheMatchingNodes) {
  ASSERT_EQ(tagTotalGraph(run.report, "2:450/*.*", nullptr), TagResult::kWritten);
  const std::string hours = repeat(kTick + " ", 24);
  // The merged line starts from the ticks, since the marked slots 3, 5 and 9 are odd and no hour
  // column. Equal marks in slot 3 stay as they are, and the single 'X' in slot 9 comes out as a
  // full block. Slot 7 belongs to net 451 and stays blank.
  std::string merged = hours;
  merged[3] = '\xDD';
  merged[5] = '\xDE';
  merged[9] = '\xDB';
  EXPECT_EQ(take(), "2:450/*.*       " + merged);
  EXPECT_EQ(run.report.patternCount, 2);
  EXPECT_EQ(run.report.patternTotals.ins, 7);
  EXPECT_EQ(run.report.patternTotals.inMail, 1500);
  // The totals become the current node, which is how node keywords reach them. Their line is
  // already gone after drawing.
  EXPECT_EQ(run.report.currentNode, &run.report.patternTotals);
  EXPECT_EQ(run.report.patternTotals.line, nullptr);

  // Until the next TotalGraph the node keywords read the pattern's sums, and
  // NodeGraph draws an empty line.
  ASSERT_EQ(evaluateField(run.report, "NodeIns", nullptr, nullptr), ValueResult::kWritten);
  reportWrite(run.report, " ", 1);
  ASSERT_EQ(evaluateField(run.report, "NodeLinks", nullptr, nullptr), ValueResult::kWritten);
  reportWrite(run.report, " ", 1);
  tagNodeGraph(run.report);
  EXPECT_EQ(take(), "7 2 " + hours);
}

TEST_F(TotalGraphReport, LabelCell) {
  struct Case {
    const char* label;
    std::string cell;
  };
  // The label cell is 16 wide. An empty label still gives 16 blanks, while null prints the pattern
  // instead. The 17 characters of the longest label are kept whole and push the graph one place
  // right.
  const Case cases[] = {
      {"Net 450", "Net 450         "},
      {"", "                "},
      {"A label of twenty", "A label of twenty"},
      {nullptr, "2:451/*.0       "},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(tagTotalGraph(run.report, "2:451/*.0", c.label), TagResult::kWritten);
    // The one extra character is the tick of column 0, which proves that the graph starts right
    // behind the cell.
    EXPECT_EQ(take().substr(0, c.cell.size() + 1), c.cell + kTick);
  }
}

TEST_F(TotalGraphReport, NoMatchClearsTheTotals) {
  // A match of all three nodes first leaves sums behind, so that the zeros below show a reset and
  // not merely an untouched start.
  ASSERT_EQ(tagTotalGraph(run.report, "*:*/*.*", "All"), TagResult::kWritten);
  EXPECT_EQ(run.report.patternCount, 3);
  take();
  ASSERT_EQ(tagTotalGraph(run.report, "1:*/*.*", "Zone 1"), TagResult::kWritten);
  EXPECT_EQ(take(), "Zone 1          " + repeat(kTick + " ", 24));
  EXPECT_EQ(run.report.patternCount, 0);
  EXPECT_EQ(run.report.patternTotals.ins, 0);
  EXPECT_EQ(run.report.patternTotals.inMail, 0);
  EXPECT_EQ(run.report.patternTotals.line, nullptr);
  ASSERT_EQ(evaluateField(run.report, "NodeLinks", nullptr, nullptr), ValueResult::kWritten);
  EXPECT_EQ(take(), "0");
}

TEST_F(TotalGraphReport, InvalidPatternChangesNothing) {
  ASSERT_EQ(tagTotalGraph(run.report, "2:450/*.*", nullptr), TagResult::kWritten);
  take();
  const NodeStats* current = run.report.currentNode;
  // A pattern without a point part, one with a trailing blank, and none at all; the message prints
  // null as an empty address.
  const char* const patterns[] = {"2:450/*", "2:450/*.* ", nullptr};
  for (const char* pattern : patterns) {
    testing::internal::CaptureStdout();
    EXPECT_EQ(tagTotalGraph(run.report, pattern, "label"), TagResult::kFailed);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              std::string("\nERROR: Invalid address '") + (pattern ? pattern : "") +
                  "' in template");
  }
  // The failed calls wrote nothing to the report, not even the label, and the sums and current
  // node of the earlier pattern still stand.
  EXPECT_EQ(take(), "");
  EXPECT_EQ(run.report.patternCount, 2);
  EXPECT_EQ(run.report.patternTotals.ins, 7);
  EXPECT_EQ(run.report.currentNode, current);
}

TEST_F(TotalGraphReport, TagsInATemplateLine) {
  // expandLine gets a writable buffer of the full template line size; the zero fill ends the text
  // copied into it.
  std::vector<char> line(kTemplateLineSize, '\0');
  const std::string text = "#TotalGraph,2:450/*.*,Net 450#|#NodeIns,Int,4#";
  std::copy(text.begin(), text.end(), line.begin());
  ASSERT_EQ(expandLine(run.report, line.data()), TagResult::kWritten);
  const std::string out = take();
  EXPECT_EQ(out.substr(0, 16), "Net 450         ");
  // After 16 label characters and 48 columns comes the text between the tags. NodeIns then reads 3
  // + 4 = 7 at width 4, so TotalGraph must have been expanded before it.
  EXPECT_EQ(out.substr(16 + 48), "|   7\n");
}

}  // namespace
