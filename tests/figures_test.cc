// The figures that the machine outputs read: their keys, and the cells of
// the graphs turned into levels and marks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "report/figure_keys.h"
#include "report/figures.h"
#include "report/patterns.h"
#include "report/values.h"
#include "run/messages.h"
#include "run/run_state.h"
#include "support/test_support.h"
#include "support/test_run.h"

namespace {

// The position in each list is what ties a key, a value keyword and a figure together, so the
// lists here are written out in full. An entry added, dropped or moved in the tables shows up as a
// wrong size or as a mismatch at the index printed.
TEST(Figures, KeysAndKeywordsAreTheNamedOnesInTheirOrder) {
  const std::vector<std::pair<std::string, std::string>> totals = {
      {"dials", "TotalDials"},          {"answers", "TotalAnswers"},
      {"busy_seconds", "TotalBusy"},    {"online_seconds", "TotalOnline"},
      {"in_mail", "TotalInMail"},       {"in_echo", "TotalInEcho"},
      {"in_files", "TotalInFiles"},     {"out_mail", "TotalOutMail"},
      {"out_echo", "TotalOutEcho"},     {"out_files", "TotalOutFiles"},
      {"sent_mail", "TotalSentMail"},   {"sent_echo", "TotalSentEcho"},
      {"sent_files", "TotalSentFiles"}, {"recv_mail", "TotalRecvMail"},
      {"recv_echo", "TotalRecvEcho"},   {"recv_files", "TotalRecvFiles"},
      {"in_elapsed", "TotalInElapsed"}, {"out_elapsed", "TotalOutElapsed"},
      {"ins", "TotalIns"},              {"outs", "TotalOuts"},
      {"links", "TotalLinks"}};
  // Fatal, since the loop runs to kTotalFigures and would read past the end of a shorter list.
  ASSERT_EQ(totals.size(), size_t{kTotalFigures});
  for (int i = 0; i < kTotalFigures; ++i) {
    EXPECT_EQ(totalFigureKey(i), totals[i].first) << i;
    // The value keyword whose figure totalFigure gives.
    EXPECT_EQ(valueKeywordAt(figureKeys().totals[static_cast<size_t>(i)].keyword).name,
              totals[i].second)
        << i;
  }
  // The same names as in the totals stand at other places here: ins is 0 among the nodes' figures
  // but 18 among the totals, and out_elapsed is 15 against 17. An index into one list must not be
  // used for the other.
  const std::vector<std::string> nodes = {
      "ins",       "outs",      "in_mail",   "in_echo",   "in_files",   "out_mail",
      "out_echo",  "out_files", "sent_mail", "sent_echo", "sent_files", "recv_mail",
      "recv_echo", "recv_files", "in_elapsed", "out_elapsed"};
  ASSERT_EQ(nodes.size(), size_t{kNodeFigures});
  for (int i = 0; i < kNodeFigures; ++i) EXPECT_EQ(nodeFigureKey(i), nodes[i]) << i;
}

// The node and the totals get different values for the same counter (3 against 30, -5 against 70),
// so a figure read from the wrong one fails. Index 0 and the last index hold both ends of the
// list.
TEST(Figures, NodeFiguresReadTheNodeAndTheirTotalsTheSameCounter) {
  TestRun run;
  allocateRunCounts(run.counts);
  NodeStats node;
  node.ins = 3;
  node.outElapsed = -5;  // a wrapped counter stays as the value tag shows it
  run.counts.totals.ins = 30;
  run.counts.totals.outElapsed = 70;
  run.counts.nodeCount = 2;
  EXPECT_EQ(nodeFigure(run.counts, node, 0), 3);
  EXPECT_EQ(nodeFigure(run.counts, node, kNodeFigures - 1), -5);
  EXPECT_EQ(nodeFigureTotal(run.counts, 0), 30);
  EXPECT_EQ(nodeFigureTotal(run.counts, kNodeFigures - 1), 70);
  EXPECT_EQ(totalFigure(run.counts, kTotalFigures - 1), 2);  // links
}

// The example template's expression of a figure, over the exact counts.
int64_t templateValue(const TestRun& run, const char* expression) {
  // Starts at 0 so that there is a defined value to return when the evaluation fails. That failure
  // is an EXPECT because gtest's ASSERT macros need a function that returns void.
  int64_t value = 0;
  MessageSink messages;
  EXPECT_EQ(evaluateExactExpression(valueInputsOf(run.report), messages, expression, &value),
            ValueResult::kWritten)
      << expression;
  return value;
}

// Each sum and share is what the template's value tag works out, in its
// 64-bit arithmetic: past 2^32, past 2^63 (signed, as the expression reads
// it), wrapping past 2^64, and with a divisor of 0.
TEST(Figures, SumsAndSharesAreTheTemplatesExpressions) {
  constexpr uint64_t kBig = uint64_t{1} << 62;
  // The shares are whole percents, cut and not rounded. "small": 1*100/4 is 25, and
  // 3600/(7200/100) is 3600/72, so 50. "past 2^32": the answered share falls just short of 100 and
  // is cut to 99. "past 2^63": 2^62*100 is 25*2^64 and wraps to 0, so the share is 0; busy and
  // online read as -500 and -700, and -700/(-500/100) is 140. A divisor of 0 gives 0.
  const struct {
    const char* name;
    uint64_t dials, answers, busy, online, traffic;
    int64_t answeredShare, onlineShare;
  } kCases[] = {
      {"small", 3, 1, 7200, 3600, 1000, 25, 50},
      {"nothing counted", 0, 0, 0, 0, 0, 0, 0},
      {"busy below 100 s", 0, 4, 99, 99, 1, 100, 0},
      {"past 2^32", 1, uint64_t{3} << 32, uint64_t{5} << 32, uint64_t{1} << 33, uint64_t{5} << 31,
       99, 40},
      {"past 2^63", kBig, kBig, uint64_t{0} - 500, uint64_t{0} - 700, kBig * 3, 0, 140},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    TestRun run;
    run.counts.dialCount = c.dials;
    run.counts.answerCount = c.answers;
    run.counts.busySeconds = c.busy;
    run.counts.onlineSeconds = c.online;
    // The order matters: each counter gets the row's traffic times its place from 1, so received
    // mail, echo and files hold 5, 6 and 7 times it and the sent ones 8, 9 and 10. The sums
    // checked further down count on these factors, and two counters swapped give different values
    // in the rows whose traffic is not 0.
    uint64_t* const counters[] = {&run.counts.totals.ins,       &run.counts.totals.outs,
                                  &run.counts.totals.inElapsed, &run.counts.totals.outElapsed,
                                  &run.counts.totals.recvMail,  &run.counts.totals.recvEcho,
                                  &run.counts.totals.recvFiles, &run.counts.totals.sentMail,
                                  &run.counts.totals.sentEcho,  &run.counts.totals.sentFiles};
    for (size_t i = 0; i < std::size(counters); ++i) *counters[i] = c.traffic * (i + 1);

    const CallFigures calls = callFigures(run.counts);
    EXPECT_EQ(calls.dials, c.dials);
    EXPECT_EQ(calls.answers, c.answers);
    EXPECT_EQ(calls.busySeconds, c.busy);
    EXPECT_EQ(calls.onlineSeconds, c.online);
    EXPECT_EQ(calls.answeredShare, c.answeredShare);
    EXPECT_EQ(calls.onlineShare, c.onlineShare);
    EXPECT_EQ(calls.answeredShare, templateValue(run, "TotalAnswers*100/(TotalAnswers+TotalDials)"));
    // Busy seconds are divided by 100 first, and that division is cut: 99 s gives a divisor of 0
    // and a share of 0, where online*100/busy would give 100.
    EXPECT_EQ(calls.onlineShare, templateValue(run, "TotalOnline/(TotalBusy/100)"));

    const auto expect = [&](const TwoWayFigure& figure, const char* in, const char* out,
                            const std::string& both) {
      // The cast lets the figure be compared as the signed number the expression yields: in the
      // last row, ins is 3*2^62 and reads as -2^62.
      EXPECT_EQ(static_cast<int64_t>(figure.in), templateValue(run, in));
      EXPECT_EQ(static_cast<int64_t>(figure.out), templateValue(run, out));
      EXPECT_EQ(static_cast<int64_t>(figure.both), templateValue(run, both.c_str())) << both;
    };
    const SessionFigures sessions = sessionFigures(run.counts);
    expect(sessions.sessions, "TotalIns", "TotalOuts", "TotalIns+TotalOuts");
    expect(sessions.onlineSeconds, "TotalInElapsed", "TotalOutElapsed",
           "TotalInElapsed+TotalOutElapsed");
    const TrafficFigures traffic = trafficFigures(run.counts);
    expect(traffic.mail, "TotalRecvMail", "TotalSentMail", "TotalRecvMail+TotalSentMail");
    expect(traffic.echo, "TotalRecvEcho", "TotalSentEcho", "TotalRecvEcho+TotalSentEcho");
    expect(traffic.files, "TotalRecvFiles", "TotalSentFiles", "TotalRecvFiles+TotalSentFiles");
    expect(traffic.all, "TotalRecvMail+TotalRecvEcho+TotalRecvFiles",
           "TotalSentMail+TotalSentEcho+TotalSentFiles",
           "TotalRecvMail+TotalRecvEcho+TotalRecvFiles+TotalSentMail+TotalSentEcho+TotalSentFiles");
    // Held to a plain number and not to the template, so a mistake that both share still shows:
    // 18000 in the "small" row.
    EXPECT_EQ(traffic.all.in, c.traffic * (5 + 6 + 7));

    // A node line reads the node it is given, as NodeCycle reads currentNode.
    const NodeStats& node = run.counts.totals;
    // Must be set before any Node keyword is evaluated. The totals serve as the node, being a
    // NodeStats whose counters are already filled.
    run.report.currentNode = &node;
    const NodeLineFigures line = nodeLineFigures(node);
    EXPECT_EQ(static_cast<int64_t>(line.ins), templateValue(run, "NodeIns"));
    EXPECT_EQ(static_cast<int64_t>(line.outs), templateValue(run, "NodeOuts"));
    EXPECT_EQ(static_cast<int64_t>(line.received),
              templateValue(run, "NodeRecvMail+NodeRecvEcho+NodeRecvFiles"));
    EXPECT_EQ(static_cast<int64_t>(line.sent),
              templateValue(run, "NodeSentMail+NodeSentEcho+NodeSentFiles"));
    EXPECT_EQ(static_cast<int64_t>(line.onlineSeconds),
              templateValue(run, "NodeInElapsed+NodeOutElapsed"));
    EXPECT_EQ(line.sent, c.traffic * (8 + 9 + 10));
  }
}

TEST(Figures, CellsBecomeLevelsAndMarks) {
  TestRun run;
  allocateRunCounts(run.counts);
  // Asked before badLine is given a line below.
  EXPECT_EQ(badAnswerLevel(run.counts, 3), 0);  // no bad answer at all
  run.counts.badLine = newBlankLine();
  const uint8_t shades[] = {kBlank, kLightShade, kMediumShade, kDarkShade, kFullBlock};
  // The slot and the level expected in it are the same number, so the blank cell is read in slot 0
  // and the full block in slot 4.
  for (int level = 0; level < 5; ++level) {
    (*run.counts.badLine)[level] = shades[level];
    EXPECT_EQ(badAnswerLevel(run.counts, level), level);
  }
  NodeStats node;
  EXPECT_EQ(timelineMark(node, 0), TimelineMark::kNone);  // no line
  node.line = newBlankLine();
  const std::pair<uint8_t, std::string> cells[] = {
      {kBlank, "none"}, {kLeftHalf, "first"}, {kRightHalf, "last"},
      {kFullBlock, "full"}, {kCrashMark, "crash"}};
  for (int i = 0; i < 5; ++i) {
    (*node.line)[i] = cells[i].first;
    // Compared by name, which checks the cell's mark and the mark's name in one step.
    EXPECT_EQ(timelineMarkName(timelineMark(node, i)), cells[i].second);
  }
}

TEST(Figures, PeriodBoundsCarryTheirOwnOffset) {
  // Berlin goes over to summer time on 29 March 2026, so this one local day lasts 23 hours and its
  // two bounds have different offsets.
  ZoneScope zone("Europe/Berlin");
  TestRun run;
  run.settings.periodStart = utc(2026, 3, 28, 23, 0);     // 00:00 local, winter time
  run.settings.periodEnd = utc(2026, 3, 29, 21, 59, 59);  // 23:59:59 local, summer time
  // The bounds span a single local day, so the 2 expected below can only come from dayCount.
  run.counts.dayCount = 2;
  const PeriodFigures period = periodFigures(run.settings, run.counts, run.clock);
  EXPECT_STREQ(period.start, "2026-03-29T00:00:00+01:00");
  EXPECT_STREQ(period.end, "2026-03-29T23:59:59+02:00");
  EXPECT_EQ(period.days, 2);
  // Declared after the Berlin scope and so destroyed before it. This zone gives a negative offset:
  // 05:00 UTC is midnight at -05:00.
  ZoneScope west("America/New_York");
  TestRun other;
  other.settings.periodStart = utc(2026, 1, 1, 5, 0);
  EXPECT_STREQ(periodFigures(other.settings, other.counts, other.clock).start,
               "2026-01-01T00:00:00-05:00");
}

TEST(Figures, AddressesAndWindow) {
  NodeStats node;
  node.key = addressKey({2, 5020, 10, 0});
  char text[32];
  // The length leaves out the terminating zero, and a point of 0 is still written.
  EXPECT_EQ(formatNodeAddress(node, text, sizeof text), 11);
  EXPECT_STREQ(text, "2:5020/10.0");
  // The widest address, whole in a buffer of its size and cut in a smaller one.
  NodeStats widest;
  widest.key = addressKey({UINT16_MAX, UINT16_MAX, UINT16_MAX, UINT16_MAX});
  // The one byte more is for the terminating zero; the text itself needs 23, four numbers of five
  // digits and three separators.
  char whole[kAddressTextSize + 1];
  EXPECT_EQ(formatNodeAddress(widest, whole, sizeof whole), 23);
  EXPECT_STREQ(whole, "65535:65535/65535.65535");
  char cut[16];
  // A cut address returns the characters written, 15 in a buffer of 16, and not the 23 it would
  // have needed as snprintf does.
  EXPECT_EQ(formatNodeAddress(widest, cut, sizeof cut), 15);
  EXPECT_STREQ(cut, "65535:65535/655");
  TestRun run;
  run.settings.workWindow.span = WindowSpan::kHours;
  run.settings.workWindow.start = {8, 0, 0};
  run.settings.workWindow.end = {17, 30, 0};
  run.settings.timeGrid.slotsPerHour = 5;
  const WindowFigures window = windowFigures(run.settings);
  EXPECT_FALSE(window.wholeDay);
  EXPECT_STREQ(window.start, "08:00");
  EXPECT_STREQ(window.end, "17:30");
  // The slots cover the whole day whatever the window is: 24 hours of 5 slots, not the 9.5 hours
  // from 08:00 to 17:30.
  EXPECT_EQ(figureSlots(run.settings), 120);
}

}  // namespace
