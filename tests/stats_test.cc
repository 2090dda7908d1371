/*
 * Feeds made-up log events to recordEvent, one after another, and compares the slot series, node
 * lines, counters, bad-answer line and node table that result with values worked out by hand. A
 * case starts from an empty run of its own, except where the state left by earlier events is what
 * is being tested. The order of events matters: a pending answer, the day anchor and a node's last
 * end carry over from one event to the next. The first tests hold the zone at UTC, so that a
 * moment's slot follows from its time of day. The last ones set zones with clock changes or leap
 * seconds and work from exact moments. One random log is also run twice, with and without the node
 * index, and the two results must be equal.
 */
#include <gtest/gtest.h>

#include "support/test_support.h"

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "log/log_format.h"
#include "run/node_stats.h"
#include "run/run_state.h"
#include "stats/accumulate.h"
#include "stats/node_index.h"
#include "support/test_run.h"

namespace {

using namespace event;  // the record types, unqualified in the cases below

// 2024-03-05 at the given UTC time of day.
Moment at(int hour, int minute, int second = 0) { return utc(2024, 3, 5, hour, minute, second); }

// The counts are allocated here, before any event is fed. A slot's number is hour * slotsPerHour +
// minute * slotsPerHour / 60 in whole numbers: with 2 slots an hour 10:20 lies in slot 20, with 5
// an hour 10:12 lies in slot 51. Left at its default, crashSeconds switches the CRASH marks off.
std::unique_ptr<TestRun> newRun(int slotsPerHour, int32_t crashSeconds = notGiven) {
  auto run = std::make_unique<TestRun>();
  allocateRunCounts(run->counts);
  run->settings.timeGrid.slotsPerHour = slotsPerHour;
  run->settings.crashSeconds = crashSeconds;
  return run;
}

// The duration matters only where the record goes straight to recordEvent. The feed overload that
// takes a record overwrites it, so callers may pass 0 here.
SessionInfo session(uint16_t zone, uint16_t net, uint16_t node, uint16_t point,
                    uint32_t duration) {
  SessionInfo info;
  info.zone = zone;
  info.net = net;
  info.node = node;
  info.point = point;
  info.duration = duration;
  return info;
}

// Works on a copy and returns it, so it can wrap a call of session. The six numbers share one type
// and run mail, echo, files, each sent before received; two of them swapped would still compile.
SessionInfo traffic(SessionInfo info, uint32_t sentMail, uint32_t recvMail, uint32_t sentEcho,
                    uint32_t recvEcho, uint32_t sentFiles, uint32_t recvFiles) {
  info.sentMail = sentMail;
  info.recvMail = recvMail;
  info.sentEcho = sentEcho;
  info.recvEcho = recvEcho;
  info.sentFiles = sentFiles;
  info.recvFiles = recvFiles;
  return info;
}

NodeAddress addressOf(const SessionInfo& info) {
  return NodeAddress{info.zone, info.net, info.node, info.point};
}

// Feeds one session, keeping the record's duration equal to the event's.
void feed(TestRun& run, uint8_t type, Moment start, uint32_t duration, SessionInfo info) {
  // The record came by value, so a test can feed one SessionInfo several times and change only the
  // fields it needs in between.
  info.duration = duration;
  recordEvent(run.counting, type, start, duration, &info);
}

// For event types that are not sessions: there is no record, and so no node to book to. Incoming
// and Outgoing go through the overload above.
void feed(TestRun& run, uint8_t type, Moment start, uint32_t duration) {
  recordEvent(run.counting, type, start, duration, nullptr);
}

// Names the series in which bookOne expects a type's seconds. The default is right for External
// only: an unnamed code such as 9, or a mark, would land there too although it books no series, so
// such types must not be given to bookOne.
BusyKind kindOf(uint8_t type) {
  switch (type) {
    case Answer: return kBusyAnswer;
    case Dial: return kBusyDial;
    case Incoming: return kBusyIncoming;
    case Outgoing: return kBusyOutgoing;
    case Terminal: return kBusyTerminal;
    case BBS: return kBusyBBS;
    default: return kBusyExternal;
  }
}

// The zone is a member, so it is set before a test's body runs and holds until the body ends.
// Without it, at(10, 0) would fall in another slot on a machine with another local zone.
class AccumulateTest : public testing::Test {
 protected:
  ZoneScope zone_{"UTC"};
};

// --- Slot splitting -------------------------------------------------------

// Feeds one event to a fresh run and checks every cell of the series and,
// for a session, of its node's line against the cells given.
void bookOne(TestRun& run, uint8_t type, Moment start, uint32_t duration,
             const std::map<int, int32_t>& series, const std::map<int, uint8_t>& line) {
  // The run must be empty, since every cell not listed is expected to be 0 or blank and a session
  // must leave exactly one node.
  if (isSession(type)) {
    feed(run, type, start, duration, session(2, 5020, 1, 0, duration));
  } else {
    feed(run, type, start, duration);
  }
  for (int kind = 0; kind < kBusyKinds; ++kind) {
    for (int i = 0; i < kLineCells; ++i) {
      auto it = series.find(i);
      // The listed seconds are expected in the type's own series alone. A piece booked to the
      // wrong series therefore fails twice, once where it is missing and once where it turns up.
      const int32_t want = kind == kindOf(type) && it != series.end() ? it->second : 0;
      EXPECT_EQ(run.counts.busySlotSeconds[kind][i], want) << "series " << kind << " cell " << i;
    }
  }
  if (isSession(type)) {
    // Stops here if the node was not added, since the next line reads its entry in the table.
    ASSERT_EQ(run.counts.nodeCount, 1);
    const LineCells& cells = *run.counts.nodeTable[0].line;
    for (int i = 0; i < kLineCells; ++i) {
      auto it = line.find(i);
      EXPECT_EQ(cells[i], it != line.end() ? it->second : kBlank) << "line cell " << i;
    }
  } else {
    // The expected line is not looked at for these types; what counts is that no node was made for
    // them.
    EXPECT_EQ(run.counts.nodeCount, 0);
  }
}

// One event on the fixture's date and what it should book. The two maps can differ in their keys:
// a piece of length 0 adds no seconds to the series but still marks its cell in the line.
struct SplitCase {
  const char* name;
  int slotsPerHour;
  uint8_t type;
  int hour, minute, second;
  uint32_t duration;
  std::map<int, int32_t> series;   // slot -> seconds; every other cell 0
  std::map<int, uint8_t> line;     // slot -> cell; every other cell blank
};

// An event is cut at each slot boundary until the running start lies in the slot of the event's
// end; that slot takes all that is left. 1800 s from 10:20 end in slot 21, so slot 20 gets 600 s
// up to 10:30 and slot 21 the other 1200. Days are not told apart: 86400 s from 10:00 end in the
// slot they began in and are booked there whole, and 90000 s from 23:00 leave 86400 for slot 0.
TEST_F(AccumulateTest, SplitsEventsAtSlotBoundaries) {
  // A cell is full when the piece falls short of its slot by less than a tenth: of 900 s, 810
  // leave 90 and are not enough, 811 leave 89 and are. Otherwise the starting minute picks the
  // half, and half a slot is 30 / slotsPerHour in whole minutes, so a quarter's right half begins
  // at minute 7. A session that ends on a boundary has a last piece of length 0, hence the left
  // half in slot 21 after a full slot 20.
  const std::vector<SplitCase> cases = {
      {"20 minutes into the slot", 2, Incoming, 10, 20, 0, 1800,
       {{20, 600}, {21, 1200}}, {{20, kRightHalf}, {21, kLeftHalf}}},
      {"ends on a boundary", 2, Incoming, 10, 0, 0, 1800,
       {{20, 1800}}, {{20, kFullBlock}, {21, kLeftHalf}}},
      {"exactly one day", 2, Incoming, 10, 0, 0, 86400,
       {{20, 86400}}, {{20, kFullBlock}}},
      {"a day and a bit ends in the start slot", 2, Outgoing, 10, 0, 0, 86400 + 600,
       {{20, 87000}}, {{20, kFullBlock}}},
      {"later day, later slot", 2, Outgoing, 23, 0, 0, 86400 + 3600,
       {{46, 1800}, {47, 1800}, {0, 86400}}, {{46, kFullBlock}, {47, kFullBlock}, {0, kFullBlock}}},
      {"crosses midnight", 6, Terminal, 23, 50, 0, 1200, {{143, 600}, {0, 600}}, {}},
      {"6 minutes into a quarter is left", 4, Outgoing, 10, 6, 0, 60,
       {{40, 60}}, {{40, kLeftHalf}}},
      {"7 minutes into a quarter is right", 4, Outgoing, 10, 7, 0, 60,
       {{40, 60}}, {{40, kRightHalf}}},
      {"810 of 900 seconds is not full", 4, Incoming, 10, 0, 0, 810,
       {{40, 810}}, {{40, kLeftHalf}}},
      {"811 of 900 seconds is full", 4, Incoming, 10, 0, 0, 811,
       {{40, 811}}, {{40, kFullBlock}}},
      {"1080 of 1200 is not full", 3, Incoming, 10, 0, 0, 1080,
       {{30, 1080}}, {{30, kLeftHalf}}},
      {"10 minutes into a third is right", 3, Incoming, 10, 10, 0, 60,
       {{30, 60}}, {{30, kRightHalf}}},
      {"zero length still marks", 5, Outgoing, 10, 12, 30, 0,
       {}, {{51, kLeftHalf}}},
      {"answer books its own series", 2, Answer, 9, 45, 0, 1200, {{19, 900}, {20, 300}}, {}},
      {"dial", 2, Dial, 0, 0, 0, 60, {{0, 60}}, {}},
      {"BBS", 2, BBS, 0, 0, 0, 60, {{0, 60}}, {}},
      {"external", 2, External, 0, 0, 0, 60, {{0, 60}}, {}},
  };
  for (const SplitCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto run = newRun(c.slotsPerHour);
    // The case's time of day becomes a moment here, inside the test body, where the fixture has
    // already set UTC.
    bookOne(*run, c.type, at(c.hour, c.minute, c.second), c.duration, c.series, c.line);
  }
}

// Checks how several sessions of one node share a cell: two different halves make it full in
// either order, while the same half twice stays that half, however short the pieces are.
TEST_F(AccumulateTest, LineCellsCombine) {
  struct Case {
    const char* name;
    std::vector<std::pair<int, uint32_t>> sessions;  // minute after 10:00, duration
    uint8_t cell20;
  };
  // The slot is 10:00 to 10:30, so its right half begins at minute 15: sessions at 10:16 and 10:25
  // are both right halves. In the last two cases 24855 days are 2147472000 s, still below 2^31,
  // and 24856 days are 2147558400 s. The latter reads as -2147408896, which is far from filling
  // the slot, so the starting minute decides and gives the left half.
  const std::vector<Case> cases = {
      {"first half then second half", {{0, 300}, {20, 300}}, kFullBlock},
      {"second half then first half", {{20, 300}, {0, 300}}, kFullBlock},
      {"two first halves", {{0, 60}, {5, 60}}, kLeftHalf},
      {"two second halves", {{16, 60}, {25, 60}}, kRightHalf},
      // A slot of 1800 seconds is full from 1621 seconds on.
      {"just short of full", {{0, 1620}}, kLeftHalf},
      {"just full", {{0, 1621}}, kFullBlock},
      // Whole days end in the start slot: one piece of 2^31 seconds or more.
      {"thousands of days", {{0, 86400u * 24855u}}, kFullBlock},
      // From 2^31 seconds on a piece is negative as a signed number.
      {"a piece of 2^31 seconds or more", {{0, 86400u * 24856u}}, kLeftHalf},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto run = newRun(2);
    for (const auto& [minute, duration] : c.sessions) {
      feed(*run, Incoming, at(10, minute), duration, session(1, 1, 1, 0, duration));
    }
    // Another node in the same slot keeps its own line.
    feed(*run, Outgoing, at(10, 20), 60, session(1, 1, 2, 0, 60));
    // The second session names another node number and starts at 10:20. If the two nodes shared a
    // line, its right half would merge with the first node's marks and at least one of the cells
    // below would differ.
    ASSERT_EQ(run->counts.nodeCount, 2);
    EXPECT_EQ((*run->counts.nodeTable[0].line)[20], c.cell20);
    EXPECT_EQ((*run->counts.nodeTable[1].line)[20], kRightHalf);
  }
}

// --- Counters -------------------------------------------------------------

TEST_F(AccumulateTest, CountsSessionsIntoGlobalAndNodeCounters) {
  auto run = newRun(2);
  // The two records hold different numbers for each field, so that a counter fed from the wrong
  // field or the wrong direction shows up in the sums below.
  const SessionInfo in = traffic(session(2, 5020, 10, 0, 0), 1, 2, 3, 4, 5, 6);
  const SessionInfo out = traffic(session(2, 5020, 10, 0, 0), 10, 20, 30, 40, 50, 60);
  feed(*run, Answer, at(8, 0), 30);
  feed(*run, Incoming, at(8, 1), 100, in);
  feed(*run, Outgoing, at(9, 0), 200, out);
  feed(*run, Dial, at(9, 10), 40);
  feed(*run, Terminal, at(9, 20), 50);
  feed(*run, External, at(9, 30), 1000);
  feed(*run, BBS, at(9, 40), 7);
  feed(*run, 9, at(9, 50), 11);  // a code the format does not name

  EXPECT_EQ(run->counts.answerCount, 1);
  EXPECT_EQ(run->counts.dialCount, 1);
  // The 1000 s of External are left out of the busy time, while the 11 s of the unnamed code are
  // counted. The series do the opposite, as the last check of this test shows.
  EXPECT_EQ(run->counts.busySeconds, 30 + 100 + 200 + 40 + 50 + 7 + 11);
  EXPECT_EQ(run->counts.onlineSeconds, 300);
  EXPECT_EQ(run->counts.dayCount, 1);
  ASSERT_EQ(run->counts.nodeCount, 1);
  const NodeStats& r = run->counts.nodeTable[0];
  EXPECT_EQ(r.key, addressKey({2, 5020, 10, 0}));
  // Traffic is summed in two ways. These six keep sent and received apart and add both sessions,
  // as in 1 + 10 for sent mail. The in and out counters further down keep the sessions' directions
  // apart and add sent to received, as in 1 + 2 for inMail.
  EXPECT_EQ(r.sentMail, 11);
  EXPECT_EQ(r.recvMail, 22);
  EXPECT_EQ(r.sentEcho, 33);
  EXPECT_EQ(r.recvEcho, 44);
  EXPECT_EQ(r.sentFiles, 55);
  EXPECT_EQ(r.recvFiles, 66);
  EXPECT_EQ(r.inMail, 3);
  EXPECT_EQ(r.inEcho, 7);
  EXPECT_EQ(r.inFiles, 11);
  EXPECT_EQ(r.outMail, 30);
  EXPECT_EQ(r.outEcho, 70);
  EXPECT_EQ(r.outFiles, 110);
  EXPECT_EQ(r.inElapsed, 100);
  EXPECT_EQ(r.outElapsed, 200);
  EXPECT_EQ(r.ins, 1);
  EXPECT_EQ(r.outs, 1);
  // The unnamed code books no series; the others book their own.
  int64_t booked = 0;
  for (const BusySeries& s : run->counts.busySlotSeconds)
    for (int32_t v : s) booked += v;
  EXPECT_EQ(booked, 30 + 100 + 200 + 40 + 50 + 1000 + 7);
}

// The counts are exact; the report reads their low 32 bits, which are what
// 32-bit counters that wrap would hold. The busy series stay 32 bits.
TEST_F(AccumulateTest, CountersAreExactAndTheReportReadsTheirLow32Bits) {
  auto run = newRun(2);
  // 24855 whole days end in the start slot and are booked to it at once.
  const uint32_t longest = 86400u * 24855u;
  feed(*run, Terminal, at(10, 0), longest);
  feed(*run, Terminal, at(10, 5), 86400);
  // The sum is 2147558400, which is over 2^31 - 1 and becomes -2147408896 as a signed 32-bit
  // number. The assertion after it makes sure that the durations chosen really do wrap; if they
  // did not, the checks that follow would show nothing.
  const int32_t wrapped = static_cast<int32_t>(longest + 86400u);
  ASSERT_LT(wrapped, 0);
  EXPECT_EQ(run->counts.busySeconds, uint64_t{longest} + 86400u);
  EXPECT_EQ(reportValue(run->counts.busySeconds), wrapped);
  EXPECT_EQ(run->counts.busySlotSeconds[kBusyTerminal][20], wrapped);

  SessionInfo info = session(1, 2, 3, 4, 0);
  // Chosen so that each total crosses a limit at a different point. Sent mail becomes 0x7FFFFFFF +
  // 1 and crosses the signed limit. Sent files become 0xFFFFFFFF + 2 = 0x100000001 and cross the
  // unsigned one, so the report reads 1.
  info.sentMail = 0x7FFFFFFF;
  info.recvMail = 0x7FFFFFFF;
  info.sentFiles = 0xFFFFFFFF;
  feed(*run, Incoming, at(12, 0), 10, info);
  info.sentMail = 1;
  info.recvMail = 0;
  info.sentFiles = 2;
  feed(*run, Incoming, at(13, 0), 10, info);
  // The reference is kept while a third session is fed below. That session belongs to the same
  // node, so the later checks through r read the updated counters.
  const NodeStats& r = run->counts.nodeTable[0];
  EXPECT_EQ(r.sentMail, 0x80000000u);
  EXPECT_EQ(reportValue(r.sentMail), INT32_MIN);
  EXPECT_EQ(r.inMail, 0xFFFFFFFFu);  // 0xFFFFFFFE then + 1
  EXPECT_EQ(reportValue(r.inMail), -1);
  EXPECT_EQ(r.sentFiles, 0x100000001u);
  EXPECT_EQ(reportValue(r.sentFiles), 1);
  EXPECT_EQ(r.inFiles, 0x100000001u);
  EXPECT_EQ(reportValue(r.inFiles), 1);

  // The sum of one session's two directions is exact too.
  info.sentMail = 0xFFFFFFFF;
  // Sent plus received is 0x1FFFFFFFE within a single session, so the addition itself must be done
  // in more than 32 bits. A 32-bit sum would already have lost the top bit before it reached the
  // counter.
  info.recvMail = 0xFFFFFFFF;
  info.sentFiles = 0;
  feed(*run, Outgoing, at(14, 0), 10, info);
  EXPECT_EQ(r.outMail, 0x1FFFFFFFEu);
  EXPECT_EQ(reportValue(r.outMail), -2);
  EXPECT_EQ(r.sentMail, 0x17FFFFFFFu);
  EXPECT_EQ(r.recvMail, 0x17FFFFFFEu);
  EXPECT_EQ(r.ins, 2u);
  EXPECT_EQ(r.outs, 1u);
  EXPECT_EQ(run->counts.onlineSeconds, 30u);
}

// --- Bad answers ----------------------------------------------------------

struct BadCase {
  const char* name;
  std::vector<std::pair<uint8_t, int>> events;  // type, minute after 10:00
  std::map<int, uint8_t> cells;                 // empty: no BadLine at all
};

// An answer stays pending until a later event settles it. An incoming session makes it good; a
// dial, an outgoing session, another answer, a terminal or BBS event or an unnamed code makes it
// bad. Each bad answer raises its slot by one step, from light through medium and dark to full,
// where it stays. With answers at 10:00 and 10:01 and a dial at 10:02, the second answer condemns
// the first and the dial the second, which gives the medium shade. An answer that nothing follows
// is not counted as bad.
TEST_F(AccumulateTest, BadAnswerChain) {
  const std::vector<BadCase> cases = {
      {"answer then incoming", {{Answer, 0}, {Incoming, 1}}, {}},
      {"answer then dial", {{Answer, 0}, {Dial, 1}}, {{20, kLightShade}}},
      {"two answers", {{Answer, 0}, {Answer, 1}, {Dial, 2}}, {{20, kMediumShade}}},
      {"three answers", {{Answer, 0}, {Answer, 1}, {Answer, 2}, {Dial, 3}}, {{20, kDarkShade}}},
      {"four answers", {{Answer, 0}, {Answer, 1}, {Answer, 2}, {Answer, 3}, {Dial, 4}},
       {{20, kFullBlock}}},
      {"five answers stay full",
       {{Answer, 0}, {Answer, 1}, {Answer, 2}, {Answer, 3}, {Answer, 4}, {Dial, 5}},
       {{20, kFullBlock}}},
      {"answer, external, incoming", {{Answer, 0}, {External, 1}, {Incoming, 2}}, {}},
      {"answer, marks, incoming", {{Answer, 0}, {Mark, 1}, {ByteMark, 1}, {Incoming, 2}}, {}},
      {"answer then outgoing in a later slot", {{Answer, 0}, {Outgoing, 45}}, {{20, kLightShade}}},
      {"answer then terminal", {{Answer, 0}, {Terminal, 1}}, {{20, kLightShade}}},
      {"answer then unnamed code", {{Answer, 0}, {9, 1}}, {{20, kLightShade}}},
      {"answer pending at the end", {{Answer, 0}}, {}},
      {"answers in two slots", {{Answer, 0}, {Answer, 30}, {Answer, 31}, {BBS, 32}},
       {{20, kLightShade}, {21, kMediumShade}}},
  };
  for (const BadCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto run = newRun(2);
    for (const auto& [type, minute] : c.events) {
      if (isSession(type)) {
        feed(*run, type, at(10, minute), 20, session(1, 1, 1, 0, 20));
      } else {
        feed(*run, type, at(10, minute), 20);
      }
    }
    if (c.cells.empty()) {
      // The line is made only when a first bad answer needs it, so a null pointer means there was
      // none. The case has to end here, as there are no cells to read.
      EXPECT_EQ(run->counts.badLine, nullptr);
      continue;
    }
    ASSERT_NE(run->counts.badLine, nullptr);
    for (int i = 0; i < kLineCells; ++i) {
      auto it = c.cells.find(i);
      EXPECT_EQ((*run->counts.badLine)[i], it != c.cells.end() ? it->second : kBlank)
          << "cell " << i;
    }
  }
}

// --- Marks and days -------------------------------------------------------

TEST_F(AccumulateTest, MarksOnlyOpenDays) {
  auto run = newRun(2, 300);
  feed(*run, Answer, at(10, 0), 30);
  // Two days on is more than 86400 s past the anchor, so the first mark opens day 2 and becomes
  // the new anchor; the second, 10 s later, opens nothing. The marks carry durations of 500 and
  // 700 s so that any booking of them would show in the totals.
  const Moment later = at(10, 0) + 2 * 86400;
  recordEvent(run->counting, Mark, later, 500, nullptr);
  recordEvent(run->counting, ByteMark, later + 10, 700, nullptr);
  EXPECT_EQ(run->counts.dayCount, 2);
  EXPECT_EQ(run->counts.dayAnchor, later);
  EXPECT_EQ(run->counts.answerCount, 1);
  EXPECT_EQ(run->counts.busySeconds, 30);
  EXPECT_EQ(run->counts.onlineSeconds, 0);
  EXPECT_EQ(run->counts.pendingAnswer, at(10, 0));
  EXPECT_EQ(run->counts.badLine, nullptr);
  EXPECT_EQ(run->counts.nodeCount, 0);
  int64_t booked = 0;
  for (const BusySeries& s : run->counts.busySlotSeconds)
    for (int32_t v : s) booked += v;
  EXPECT_EQ(booked, 30);
  // The answer is still pending: an incoming session resolves it well.
  feed(*run, Incoming, later + 20, 10, session(1, 1, 1, 0, 10));
  EXPECT_EQ(run->counts.badLine, nullptr);
}

TEST_F(AccumulateTest, DayCounting) {
  struct Case {
    const char* name;
    std::vector<int64_t> offsets;  // seconds after the first event
    int32_t days;
  };
  // A day opens when an event starts more than 86400 s after the anchor, and only then does the
  // anchor move. In the fourth case it moves to 86401, so 172801 is exactly 86400 past it and
  // opens nothing, while 172802 opens day 3. In the fifth, 100000 is only 13600 s after the event
  // before it but counts from 0, so it opens day 2.
  const std::vector<Case> cases = {
      {"one event", {0}, 1},
      {"86400 after the anchor", {0, 86400}, 1},
      {"86401 after the anchor", {0, 86401}, 2},
      {"the anchor moves with the new day", {0, 86401, 86401 + 86400, 86401 + 86401}, 3},
      {"not from the last event", {0, 50000, 86400, 100000}, 2},
      {"earlier events open nothing", {0, -90000, -200000}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto run = newRun(2);
    for (int64_t offset : c.offsets) {
      // The offset is a signed 64-bit number, so the sum is right for the negative offsets too
      // before it is cut back to a Moment.
      feed(*run, Terminal, static_cast<Moment>(at(10, 0) + offset), 10);
    }
    EXPECT_EQ(run->counts.dayCount, c.days);
  }
}

TEST_F(AccumulateTest, FirstEventOpensADayAtAnyMoment) {
  // Moments past 2038-01-19 are negative as signed numbers; the first one
  // still opens day 1, and later days count from it.
  auto run = newRun(2);
  const Moment late = 0x80000000u + 10u * 86400u;
  recordEvent(run->counting, Mark, late, 0, nullptr);
  recordEvent(run->counting, Mark, late + 86400, 0, nullptr);
  // Exactly 86400 s after the anchor is still the same day, here as for earlier dates; one second
  // more opens the next.
  EXPECT_EQ(run->counts.dayCount, 1);
  recordEvent(run->counting, Mark, late + 86401, 0, nullptr);
  EXPECT_EQ(run->counts.dayCount, 2);
}

// --- CRASH marks ----------------------------------------------------------

TEST_F(AccumulateTest, CrashMarks) {
  struct Event {
    uint8_t type;
    Moment start;
    uint32_t duration;
  };
  struct Case {
    const char* name;
    int32_t crashSeconds;
    std::vector<Event> events;  // all of node 1:1/1.0
    // Slot 20 is 10:00 to 10:30, where the mark may appear. Slot 22 is 11:00 to 11:30 and shows
    // that a session running on, or a later one, gets ordinary blocks there: 4000 s from 10:09
    // reach 11:15:40 and leave 940 s in it, a left half.
    uint8_t cell20, cell22;
  };
  // The first session ends at 10:05:00.
  const Event first{Incoming, at(10, 0), 300};
  // In the case about lastEnd the incoming session starts 299 s after the outgoing one ended but
  // 4199 s after the last incoming one, so it is marked only if the outgoing end was wrongly
  // taken.
  const std::vector<Case> cases = {
      {"299 seconds later", 300, {first, {Incoming, at(10, 9, 59), 60}}, kCrashMark, kBlank},
      {"300 seconds later", 300, {first, {Incoming, at(10, 10, 0), 60}}, kLeftHalf, kBlank},
      {"X survives later pieces",
       300, {first, {Incoming, at(10, 9, 59), 60}, {Incoming, at(10, 20), 600},
             {Outgoing, at(10, 29), 7200}},
       kCrashMark, kFullBlock},
      {"overlapping start is not marked", 300, {first, {Incoming, at(10, 4), 60}}, kLeftHalf,
       kBlank},
      {"CRASH 0 never marks", 0, {first, {Incoming, at(10, 5), 60}}, kLeftHalf, kBlank},
      {"CRASH not given", notGiven, {first, {Incoming, at(10, 5), 60}}, kLeftHalf, kBlank},
      {"outgoing never marked", 300, {{Outgoing, at(10, 0), 300}, {Outgoing, at(10, 5), 60}},
       kLeftHalf, kBlank},
      {"outgoing does not set lastEnd", 300,
       {first, {Outgoing, at(11, 0), 600}, {Incoming, at(11, 14, 59), 60}}, kLeftHalf,
       kLeftHalf},
      {"mark in the start slot only", 300, {first, {Incoming, at(10, 9, 0), 4000}}, kCrashMark,
       kLeftHalf},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto run = newRun(2, c.crashSeconds);
    for (const Event& e : c.events) feed(*run, e.type, e.start, e.duration, session(1, 1, 1, 0, 0));
    ASSERT_EQ(run->counts.nodeCount, 1);
    const LineCells& line = *run->counts.nodeTable[0].line;
    EXPECT_EQ(line[20], c.cell20);
    EXPECT_EQ(line[22], c.cell22);
  }
}

TEST_F(AccumulateTest, LastEndFollowsIncomingSessionsOnly) {
  auto run = newRun(2, 300);
  feed(*run, Incoming, at(10, 0), 300, session(1, 1, 1, 0, 0));
  EXPECT_EQ(run->counts.nodeTable[0].lastEnd, at(10, 5));
  feed(*run, Outgoing, at(11, 0), 600, session(1, 1, 1, 0, 0));
  EXPECT_EQ(run->counts.nodeTable[0].lastEnd, at(10, 5));

  // With CRASH off the end is not stored at all, so lastEnd keeps the 0 it started with.
  auto off = newRun(2, -1);
  feed(*off, Incoming, at(10, 0), 300, session(1, 1, 1, 0, 0));
  EXPECT_EQ(off->counts.nodeTable[0].lastEnd, 0u);
}

// --- The node table -------------------------------------------------------

TEST_F(AccumulateTest, NodesKeepInsertionOrder) {
  auto run = newRun(2);
  // The first and fourth addresses differ only in the point, and the first and third only in the
  // node, so a key that dropped either part would merge two of them. The last has the largest
  // value in each part.
  const std::vector<SessionInfo> nodes = {session(2, 5020, 10, 0, 0), session(1, 100, 1, 0, 0),
                                          session(2, 5020, 2, 0, 0), session(2, 5020, 10, 1, 0),
                                          session(65535, 65535, 65535, 65535, 0)};
  for (const SessionInfo& n : nodes) feed(*run, Outgoing, at(10, 0), 10, n);
  // The second pass must find the five records rather than add more, which is why each ends with
  // one session in each direction at its old place.
  for (const SessionInfo& n : nodes) feed(*run, Incoming, at(11, 0), 10, n);
  ASSERT_EQ(run->counts.nodeCount, 5);
  for (size_t i = 0; i < nodes.size(); ++i) {
    const NodeStats& r = run->counts.nodeTable[i];
    EXPECT_EQ(r.key, addressKey({nodes[i].zone, nodes[i].net, nodes[i].node, nodes[i].point}));
    EXPECT_EQ(r.ins, 1);
    EXPECT_EQ(r.outs, 1);
    EXPECT_EQ(findOrAddNode(run->counts, addressOf(nodes[i])), static_cast<int32_t>(i));
    EXPECT_EQ(findNodeLinear(run->counts, addressOf(nodes[i])), static_cast<int32_t>(i));
  }
  // The plain scan answers -1 for an unknown address and adds nothing. The count checked
  // afterwards also shows that the findOrAddNode calls above only found.
  EXPECT_EQ(findNodeLinear(run->counts, NodeAddress{3, 3, 3, 3}), -1);
  EXPECT_EQ(run->counts.nodeCount, 5);
}

TEST_F(AccumulateTest, TableFullRefusesNewNodesOnly) {
  auto run = newRun(2, 300);
  // Net and node are taken from i, so each address is new and the table fills in the order of i.
  // The last one is 1:16/381, used below as the node at kNodeLimit - 1.
  for (int i = 0; i < kNodeLimit; ++i) {
    feed(*run, Outgoing, at(10, 0), 10, session(1, static_cast<uint16_t>(i / 1000),
                                                 static_cast<uint16_t>(i % 1000), 0, 0));
  }
  ASSERT_EQ(run->counts.nodeCount, kNodeLimit);
  // Taken once the table is full, so that the checks after the cases see only what the refused
  // sessions added.
  const int32_t online = run->counts.onlineSeconds;
  const int32_t busy = run->counts.busySeconds;
  const int32_t outgoing20 = run->counts.busySlotSeconds[kBusyOutgoing][20];

  struct Case {
    const char* name;
    uint8_t type;
    int32_t crashSeconds;
    uint32_t duration;  // from 10:20:00
    // Each refused lookup prints the message: one for the session's counters, one for each piece
    // and one more for an incoming session with CRASH on. 2400 s from 10:20 end at 11:00 and make
    // pieces of 600, 1800 and 0 s, so 1 + 3 messages; 1200 s of an incoming session make two
    // pieces, so 1 + 2 + 1.
    int messages;
  };
  const std::vector<Case> cases = {
      {"outgoing in one piece", Outgoing, 300, 60, 2},
      {"outgoing in three pieces", Outgoing, 300, 2400, 4},
      {"incoming with CRASH on", Incoming, 300, 60, 3},
      {"incoming over two pieces with CRASH on", Incoming, 300, 1200, 4},
      {"incoming with CRASH off", Incoming, notGiven, 60, 2},
  };
  const std::string message = "\nERROR: Too many nodes...\n";
  int32_t wantOnline = online;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one full run, as filling the table anew would be slow. Only this setting
    // changes between them, and the expected online time grows from case to case.
    run->settings.crashSeconds = c.crashSeconds;
    testing::internal::CaptureStdout();
    feed(*run, c.type, at(10, 20), c.duration, session(7, 7, 7, 7, 0));
    std::string expected;
    for (int i = 0; i < c.messages; ++i) expected += message;
    EXPECT_EQ(testing::internal::GetCapturedStdout(), expected);
    EXPECT_EQ(run->counts.nodeCount, kNodeLimit);
    wantOnline += static_cast<int32_t>(c.duration);
    EXPECT_EQ(run->counts.onlineSeconds, wantOnline);
  }
  EXPECT_EQ(run->counts.busySeconds, busy + (wantOnline - online));
  // The refused sessions were still booked to their series.
  EXPECT_EQ(run->counts.busySlotSeconds[kBusyIncoming][20], 60 + 600 + 60);
  EXPECT_EQ(run->counts.busySlotSeconds[kBusyOutgoing][20], outgoing20 + 60 + 600);

  // Known nodes keep accumulating, silently.
  testing::internal::CaptureStdout();
  feed(*run, Incoming, at(12, 0), 10, session(1, 0, 0, 0, 0));
  feed(*run, Incoming, at(12, 0), 10, session(1, 16, 381, 0, 0));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(run->counts.nodeTable[0].ins, 1);
  EXPECT_EQ(run->counts.nodeTable[kNodeLimit - 1].ins, 1);
  EXPECT_EQ(run->counts.nodeTable[kNodeLimit - 1].outs, 1);
  // The entry just past the last node must still be untouched, which shows that the refused
  // sessions wrote nothing there. Reading it needs a table with more than kNodeLimit entries.
  EXPECT_EQ(run->counts.nodeTable[kNodeLimit].line, nullptr);
  EXPECT_EQ(findOrAddNode(run->counts, NodeAddress{7, 7, 7, 7}), -1);
}

// The same random log through the index and through a plain scan (a run
// without the index slots) must give the same tables.
TEST_F(AccumulateTest, IndexedLookupMatchesLinearScan) {
  auto indexed = newRun(3, 120);
  auto linear = newRun(3, 120);
  // With no slots in the index, lookups in this run fall back to the scan of the table. It has to
  // be emptied before the first event.
  linear->counts.nodeIndex.slots.clear();

  // The seed is fixed, so that a failure comes back on the next run.
  std::mt19937 random(20240305);
  // Incoming and Outgoing are listed more than once to make them more frequent: 5 of the 13
  // entries are sessions, so about 7700 of the 20000 events reach the node table.
  const uint8_t types[] = {Answer, Dial, Terminal, BBS, External, Incoming, Outgoing,
                           Incoming, Outgoing, Incoming, Mark, ByteMark, 9};
  Moment now = at(0, 0);
  std::string outIndexed, outLinear;
  for (int i = 0; i < 20000; ++i) {
    now += random() % 900;
    const uint8_t type = types[random() % std::size(types)];
    // One event in eight may last up to 99999 s, over a day, so that pieces wrap round the line;
    // the others stay below 2000 s and often fall within a slot or two.
    const uint32_t duration = random() % 8 == 0 ? random() % 100000 : random() % 2000;
    SessionInfo info = session(static_cast<uint16_t>(1 + random() % 3),
                               static_cast<uint16_t>(random() % 40),
                               static_cast<uint16_t>(random() % 30),
                               static_cast<uint16_t>(random() % 3 == 0 ? random() % 4 : 0),
                               duration);
    info.sentMail = random() % 50000;
    info.recvEcho = random() % 7;
    info.recvFiles = random();
    recordEvent(indexed->counting, type, now, duration, &info);
    recordEvent(linear->counting, type, now, duration, &info);
    if (isSession(type)) {
      // The session was booked just before, so its node is known and this call adds nothing that
      // could set the two runs apart. Both lookups use the indexed run and so compare the index
      // with the scan at each step of its growth.
      ASSERT_EQ(findOrAddNode(indexed->counts, addressOf(info)),
                findNodeLinear(indexed->counts, addressOf(info)));
    }
  }

  // Guards the test itself: with few nodes the index would hardly be put to work and equal results
  // would say little.
  ASSERT_GT(indexed->counts.nodeCount, 1000);
  ASSERT_EQ(indexed->counts.nodeCount, linear->counts.nodeCount);
  for (int32_t i = 0; i < indexed->counts.nodeCount; ++i) {
    const NodeStats& a = indexed->counts.nodeTable[i];
    const NodeStats& b = linear->counts.nodeTable[i];
    SCOPED_TRACE(i);
    ASSERT_EQ(a.key, b.key);
    // Goes through the table of counter fields by member pointer, so a counter added to that table
    // is compared here without a change to this test.
    for (const NodeCounter& counter : kNodeCounters) {
      ASSERT_EQ(a.*counter.field, b.*counter.field) << counter.name;
    }
    ASSERT_EQ(a.lastEnd, b.lastEnd);
    ASSERT_EQ(*a.line, *b.line);
    ASSERT_EQ(nodeIndexFindKey(indexed->counts.nodeIndex, indexed->counts.nodeTable, a.key), i);
  }
  EXPECT_EQ(indexed->counts.busySlotSeconds, linear->counts.busySlotSeconds);
  // Both lines must exist before their cells are compared, as they are made only when a bad answer
  // occurs.
  ASSERT_NE(indexed->counts.badLine, nullptr);
  ASSERT_NE(linear->counts.badLine, nullptr);
  EXPECT_EQ(*indexed->counts.badLine, *linear->counts.badLine);
  EXPECT_EQ(indexed->counts.answerCount, linear->counts.answerCount);
  EXPECT_EQ(indexed->counts.dialCount, linear->counts.dialCount);
  EXPECT_EQ(indexed->counts.busySeconds, linear->counts.busySeconds);
  EXPECT_EQ(indexed->counts.onlineSeconds, linear->counts.onlineSeconds);
  EXPECT_EQ(indexed->counts.dayCount, linear->counts.dayCount);
  EXPECT_EQ(indexed->counts.pendingAnswer, linear->counts.pendingAnswer);
}

// --- Zones with daylight-saving changes -----------------------------------

TEST(AccumulateZoneTest, LongSessionsAcrossDaylightSavingChanges) {
  struct Zone {
    const char* name;
    Moment spring, autumn;  // the changes of 2024
  };
  const std::vector<Zone> zones = {
      {"Europe/Berlin", utc(2024, 3, 31, 1, 0, 0), utc(2024, 10, 27, 1, 0, 0)},
      {"America/New_York", utc(2024, 3, 10, 7, 0, 0), utc(2024, 11, 3, 6, 0, 0)},
  };
  // Lengths on both sides of a slot, an hour and a day, with and without odd seconds. There are 12
  // and the event type alternates, so incoming sessions get those at even positions, such as 0,
  // 599 and 3599, and terminal events the others. An odd number of entries would give each length
  // to both types in turn.
  const uint32_t durations[] = {0, 1, 599, 1800, 3599, 3600, 5400, 7200, 26 * 3600 + 13,
                                49 * 3600, 86400, 3 * 86400 + 1};
  for (const Zone& zone : zones) {
    ZoneScope scope(zone.name);
    for (int sph = 2; sph <= 6; ++sph) {
      SCOPED_TRACE(std::string(zone.name) + " slots per hour " + std::to_string(sph));
      auto run = newRun(sph, 600);
      int64_t booked = 0;
      int n = 0;
      for (Moment change : {zone.spring, zone.autumn}) {
        // From two days before the change to one day after it, in steps of 433 s, so that starts
        // drift through the slots instead of meeting the same minute each time. The longest
        // sessions begun before the change run across it.
        for (Moment start = change - 2 * 86400; start < change + 86400; start += 7 * 60 + 13) {
          const uint32_t duration = durations[n++ % std::size(durations)];
          feed(*run, n % 2 ? Incoming : Terminal, start, duration, session(1, 1, 1, 0, duration));
          booked += duration;
        }
      }
      int64_t sum = 0;
      for (const BusySeries& series : run->counts.busySlotSeconds) {
        for (int i = 0; i < kLineCells; ++i) {
          // A negative cell would mean a piece that ran backwards where the clock was set, which
          // the total alone might hide.
          EXPECT_GE(series[i], 0) << "cell " << i;
          if (i >= 24 * sph) {
            EXPECT_EQ(series[i], 0) << "cell " << i;
          }
          sum += series[i];
        }
      }
      // Whatever slots the pieces go to, no second may be lost or booked twice. The sum is 64 bits
      // wide, while each cell is 32.
      EXPECT_EQ(sum, booked);
      const LineCells& line = *run->counts.nodeTable[0].line;
      for (int i = 0; i < kLineCells; ++i) {
        const uint8_t c = line[i];
        EXPECT_TRUE(c == kBlank || c == kLeftHalf || c == kRightHalf || c == kFullBlock ||
                    c == kCrashMark) << "cell " << i;
        if (i >= 24 * sph) {
          EXPECT_EQ(c, kBlank) << "cell " << i;
        }
      }
    }
  }
}

// Slots here last 30 minutes, so slot 3 begins at 01:30 and slot 46 at 23:00. The moments are
// given in UTC, since a local time in the repeated hour would name two moments.
TEST(AccumulateZoneTest, PiecesWhereTheClockIsSet) {
  struct Case {
    const char* name;
    const char* zone;
    uint8_t type;
    Moment start;
    uint32_t duration;
    std::map<int, int32_t> series;
    std::map<int, uint8_t> line;
  };
  const std::vector<Case> cases = {
      // In Berlin 02:00 to 03:00 does not exist on 2024-03-31: an hour from
      // 01:30 books 1800 s to slot 3 and 1800 s to slot 6 (03:00), and the
      // piece of length 0 marks 03:30.
      {"the skipped hour", "Europe/Berlin", Incoming, utc(2024, 3, 31, 0, 30, 0), 3600,
       {{3, 1800}, {6, 1800}}, {{3, kFullBlock}, {6, kFullBlock}, {7, kLeftHalf}}},
      // 02:10 CEST on 2024-10-27, the first of the two 02:10s: its slot
      // began at 02:00 CEST and ends at 02:30 CEST.
      {"the repeated hour", "Europe/Berlin", Incoming, utc(2024, 10, 27, 0, 10, 0), 1800,
       {{4, 1200}, {5, 600}}, {{4, kLeftHalf}, {5, kLeftHalf}}},
      // An hour from there ends at 02:10 CET, in the start's slot of the
      // day, which takes it whole.
      {"the repeated hour, to the same slot", "Europe/Berlin", Outgoing,
       utc(2024, 10, 27, 0, 10, 0), 3600, {{4, 3600}}, {{4, kFullBlock}}},
      // St. John's set its clock back at 00:01 NDT on 1987-10-25, to 23:01
      // NST of the day before. Two minutes from 00:00:30 NDT end at
      // 23:02:30, in slot 46: the piece of slot 0 would run to 00:30, so it
      // is cut to the session, and slot 46 gets the piece of length 0.
      {"set inside a slot", "America/St_Johns", Incoming, utc(1987, 10, 25, 2, 30, 30), 120,
       {{0, 120}}, {{0, kLeftHalf}, {46, kLeftHalf}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The zone is set anew for each case and must be in place before the event is fed, because
    // slots are found from local time.
    ZoneScope scope(c.zone);
    auto run = newRun(2);
    bookOne(*run, c.type, c.start, c.duration, c.series, c.line);
  }
}

TEST(AccumulateZoneTest, ALeapSecondIsTheLastSecondOfItsSlot) {
  // Under the zones that count leap seconds, 2016-12-31 23:59:60 is shown;
  // the slot 23:50 to midnight then has 601 seconds.
  if (!fileExists("/usr/share/zoneinfo/right/UTC")) GTEST_SKIP() << "no right/UTC zone";
  ZoneScope scope("right/UTC");
  // The leap second is searched for rather than computed: in this zone time_t also counts the
  // earlier leap seconds, so 23:59:60 is shown later than 60 s after this moment. The search gives
  // up after 120 s, and the assertion after the loop then fails.
  Moment leap = utc(2016, 12, 31, 23, 59, 0);
  for (struct tm tm; leap < utc(2016, 12, 31, 23, 59, 0) + 120; ++leap) {
    const time_t t = leap;
    if (localtime_r(&t, &tm) != nullptr && tm.tm_sec == 60) break;
  }
  ASSERT_LT(leap, utc(2016, 12, 31, 23, 59, 0) + 120);
  auto run = newRun(6);
  // Starts at 23:59:30. The seconds :30 to :59 and then :60 make 31 s for slot 143, and the other
  // 59 of the 90 s go to slot 0. Were the leap second taken as the start of the next day, the
  // split would be 30 and 60.
  feed(*run, Incoming, leap - 30, 90, session(1, 1, 1, 0, 90));
  EXPECT_EQ(run->counts.busySlotSeconds[kBusyIncoming][143], 31);
  EXPECT_EQ(run->counts.busySlotSeconds[kBusyIncoming][0], 59);
}

}  // namespace
