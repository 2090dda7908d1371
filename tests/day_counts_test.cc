// The period day by day (stats/day_counts.h): every way of reading a log
// counts the same days, and the days add up to the totals, also when the
// node table is full. The tests are LogRead cases, so that the reader's
// ThreadSanitizer run takes them too.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "run/run_state.h"
#include "stats/event_log.h"
#include "log/log_format.h"
#include "report/figures.h"
#include "support/test_support.h"
#include "support/test_run.h"

namespace {

using namespace event;  // the record types, unqualified in the cases below

using namespace session_payload;  // the offsets inside a session's payload

const Moment kNoon = 1797940800;  // 2026-12-22 12:00:00 UTC

// The day figure of a node counter, by its place in kNodeCounters.
constexpr int dayFigureOf(uint64_t NodeStats::*field) {
  for (size_t i = 0; i < kNodeCounterCount; ++i) {
    if (kNodeCounters[i].field == field) return kDayCounters + static_cast<int>(i);
  }
  return -1;
}
constexpr int kDayIns = dayFigureOf(&NodeStats::ins);

// A log of `records` events over the ten days before kNoon, sessions with
// `nodes` addresses, from a fixed seed.
std::string makeLog(int records, uint32_t nodes) {
  std::string log;
  uint64_t state = 12345;
  auto next = [&state] {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<uint32_t>(state >> 33);
  };
  const uint8_t types[] = {Answer, Dial, Terminal, BBS, External, Incoming, Outgoing,
                           Incoming, Outgoing, Incoming, Mark, 200};
  Moment t = kNoon - 11 * 86400;
  for (int i = 0; i < records; ++i) {
    t += next() % (2 * 11 * 86400 / static_cast<uint32_t>(records) + 1);
    const uint8_t type = types[next() % sizeof types];
    uint8_t bytes[kHeaderSize + kSessionSize] = {};
    writeU32(bytes, t);
    bytes[4] = type;
    const uint32_t duration = next() % 5000;
    if (isSession(type)) {
      const uint32_t node = next() % nodes;
      writeU16(bytes + kHeaderSize + kZone, static_cast<uint16_t>(1 + node % 3));
      writeU16(bytes + kHeaderSize + kNet, static_cast<uint16_t>(node / 3 % 60000));
      writeU16(bytes + kHeaderSize + kNode, static_cast<uint16_t>(node / 180000));
      writeU32(bytes + kHeaderSize + kDuration, duration);
      for (size_t at = kSentMail; at <= kRecvFiles; at += 4) {
        writeU32(bytes + kHeaderSize + at, next());  // sums past 32 bits
      }
    } else if (type != Mark) {
      writeU32(bytes + kHeaderSize, duration);
    }
    log.append(reinterpret_cast<const char*>(bytes), kHeaderSize + payloadSize(type));
  }
  return log;
}

struct Counted {
  std::vector<DayRow> rows;
  NodeDayRows nodeRows;
  std::vector<Moment> starts;
  uint64_t sums[kDayFigureCount] = {};  // the totals' counterparts
  std::string out;
};

Counted countLog(const std::string& path, const WorkWindow& window, const ReadTuning& tuning) {
  TestRun run;
  allocateRunCounts(run.counts);
  run.settings.logPath = path;
  run.settings.startDay = 9;
  run.settings.endDay = 0;
  run.settings.crashSeconds = 600;
  run.settings.workWindow = window;
  run.settings.timeGrid = {24, 2};
  run.counts.days.wanted = true;
  run.counts.days.nodesWanted = true;
  testing::internal::CaptureStdout();
  EXPECT_EQ(readEventLogAt(run.settings, run.clock, run.counts, run.messages, kNoon, tuning),
            LogReadResult::kRead);
  Counted c;
  c.out = testing::internal::GetCapturedStdout();
  c.rows = run.counts.days.rows;
  c.nodeRows = run.counts.days.nodeRows;
  c.starts = run.counts.days.starts;
  c.sums[kDayDials] = run.counts.dialCount;
  c.sums[kDayAnswers] = run.counts.answerCount;
  c.sums[kDayBusySeconds] = run.counts.busySeconds;
  c.sums[kDayOnlineSeconds] = run.counts.onlineSeconds;
  for (int32_t n = 0; n < run.counts.nodeCount; ++n) {
    const NodeStats& s = run.counts.nodeTable[static_cast<size_t>(n)];
    for (size_t i = 0; i < kNodeCounterCount; ++i) {
      c.sums[kDayCounters + i] += s.*kNodeCounters[i].field;
    }
  }
  releaseRunState(run);
  return c;
}

// The ways of reading besides alone: in pieces with prefixes small enough
// to cut these logs (whose points fall on the log's walk or off it),
// through small buffers, and with wrong points, every piece after the
// first counted again at the merge.
const struct {
  ReadTuning tuning;
  const char* name;
} kWays[] = {
    {{.pieces = 3, .prefix = 64}, "3 pieces, prefix 64"},
    {{.pieces = 4, .prefix = 4099, .bufferSize = 4099}, "4 pieces, prefix 4099, buffer 4099"},
    {{.pieces = 7, .prefix = 1, .bufferSize = 61}, "7 pieces, prefix 1, buffer 61"},
    {{.pieces = 16, .prefix = 300}, "16 pieces, prefix 300"},
    {{.pieces = 5, .prefix = 300, .bufferSize = 1500, .wrongPoints = true},
     "5 pieces, prefix 300, buffer 1500, wrong points"},
};

const WorkWindow kWindows[] = {
    {WindowSpan::kWholeDay, {0, 0, 0}, {23, 59, 59}},  // CM
    {WindowSpan::kHours, {22, 0, 0}, {6, 0, 0}},       // across midnight
    {WindowSpan::kHours, {8, 0, 0}, {20, 0, 0}},
};

// Each window's node rows add up to its day row's counters and CRASH
// marks; a node's last contact lies in its window.
void expectNodeRowsAddUp(const Counted& c) {
  std::vector<DayRow> sums(c.rows.size());
  for (const auto& [key, node] : c.nodeRows) {
    ASSERT_LT(key.window, c.rows.size());
    DayRow& sum = sums[key.window];
    for (size_t i = 0; i < kNodeCounterCount; ++i) sum[kDayCounters + i] += node.counters[i];
    sum[kDayCrashMarks] += node.crashMarks;
    EXPECT_GE(node.lastContact, c.starts[key.window]);
    if (key.window + 1 < c.starts.size()) {
      EXPECT_LT(node.lastContact, c.starts[key.window + 1]);
    }
  }
  for (size_t d = 0; d < c.rows.size(); ++d) {
    for (int f = kDayCounters; f <= kDayCrashMarks; ++f) {
      EXPECT_EQ(sums[d][f], c.rows[d][f]) << "window " << d << ", " << dayFigureKey(f);
    }
  }
  EXPECT_FALSE(c.nodeRows.empty());
}

void expectDaysAlike(const std::string& path, const char* zone) {
  ZoneScope scope(zone);
  for (const WorkWindow& window : kWindows) {
    SCOPED_TRACE(std::string(zone) + ", window from " + std::to_string(window.start.hour));
    const Counted alone = countLog(path, window, {.pieces = 1});
    ASSERT_EQ(alone.rows.size(), 9u);
    for (size_t d = 1; d < alone.starts.size(); ++d) EXPECT_LT(alone.starts[d - 1], alone.starts[d]);
    uint64_t sums[kDayFigureCount] = {};
    for (const DayRow& row : alone.rows) {
      for (int f = 0; f < kDayFigureCount; ++f) sums[f] += row[f];
    }
    for (int f = 0; f < kDayCrashMarks; ++f) EXPECT_EQ(sums[f], alone.sums[f]) << dayFigureKey(f);
    EXPECT_GT(sums[kDayIns], 0u);
    EXPECT_GT(sums[kDayCrashMarks], 0u);
    EXPECT_GT(sums[kDayBadAnswers], 0u);
    expectNodeRowsAddUp(alone);
    for (const auto& way : kWays) {
      SCOPED_TRACE(way.name);
      const Counted other = countLog(path, window, way.tuning);
      EXPECT_EQ(other.out, alone.out);
      EXPECT_TRUE(other.rows == alone.rows);
      EXPECT_TRUE(other.starts == alone.starts);
      EXPECT_TRUE(other.nodeRows == alone.nodeRows);
    }
  }
}

}  // namespace

TEST(LogRead, DaysAreAlikeInEveryWayAndAddUpToTheTotals) {
  TempDir dir;
  writeFile(dir.file("days.log"), makeLog(40000, 2000));
  for (const char* zone : {"UTC", "Europe/Berlin", "America/New_York"}) {
    expectDaysAlike(dir.file("days.log"), zone);
  }
}

// An event on the last second of a window and the next on the first
// second of the window after it: each counts in its own, in every zone's
// windows and every way of reading (the window found for the first is not
// taken for the second).
TEST(LogRead, EventsOnTheFirstAndLastSecondOfAWindowCountInIt) {
  TempDir dir;
  const std::string path = dir.file("edges.log");
  for (const char* zone : {"UTC", "Europe/Berlin"}) {
    ZoneScope scope(zone);
    const WorkWindow cm = kWindows[0];
    writeFile(path, "");
    const std::vector<Moment> starts = countLog(path, cm, {.pieces = 1}).starts;
    ASSERT_EQ(starts.size(), 9u);
    // A dial on the first second of every window, and on the last of every
    // window but the period's last.
    std::vector<Moment> dials = {starts[0]};
    for (size_t d = 1; d < starts.size(); ++d) {
      dials.push_back(starts[d] - 1);
      dials.push_back(starts[d]);
    }
    std::string log;
    for (const Moment at : dials) {
      uint8_t bytes[recordSize(Dial)] = {};
      writeU32(bytes, at);
      bytes[4] = Dial;
      writeU32(bytes + kHeaderSize, 30);
      log.append(reinterpret_cast<const char*>(bytes), sizeof bytes);
    }
    writeFile(path, log);
    std::vector<uint64_t> expected(starts.size(), 2);
    expected.back() = 1;
    const Counted alone = countLog(path, cm, {.pieces = 1});
    ASSERT_EQ(alone.rows.size(), starts.size());
    EXPECT_EQ(alone.sums[kDayDials], dials.size()) << zone;
    for (size_t d = 0; d < alone.rows.size(); ++d) {
      EXPECT_EQ(alone.rows[d][kDayDials], expected[d]) << zone << ", window " << d;
    }
    for (const auto& way : kWays) {
      const Counted other = countLog(path, cm, way.tuning);
      EXPECT_TRUE(other.rows == alone.rows) << zone << ", " << way.name;
    }
  }
}

// More nodes than the table holds: the sessions of the nodes it refuses
// add to no day, on every way, as they add to no node.
TEST(LogRead, DaysLeaveOutTheNodesOfAFullTable) {
  TempDir dir;
  writeFile(dir.file("full.log"), makeLog(120000, 40000));
  ZoneScope scope("UTC");
  const WorkWindow cm = kWindows[0];
  const Counted alone = countLog(dir.file("full.log"), cm, {.pieces = 1});
  ASSERT_NE(alone.out, "");  // "Too many nodes..."
  uint64_t ins = 0;
  for (const DayRow& row : alone.rows) ins += row[kDayIns];
  EXPECT_EQ(ins, alone.sums[kDayIns]);
  expectNodeRowsAddUp(alone);
  for (const auto& way : kWays) {
    SCOPED_TRACE(way.name);
    const Counted other = countLog(dir.file("full.log"), cm, way.tuning);
    EXPECT_EQ(other.out, alone.out);
    EXPECT_TRUE(other.rows == alone.rows);
    EXPECT_TRUE(other.nodeRows == alone.nodeRows);
  }
}

// The figures module's day keys are the totals' keys, then the day's two:
// the node counters' under the keys of their totals, in their list's order.
TEST(Figures, DayKeysFollowTheTotals) {
  const struct {
    int figure;
    const char* key;
  } cases[] = {
      {kDayDials, "dials"},          {kDayOnlineSeconds, "online_seconds"},
      {kDayCounters, "in_mail"},     {dayFigureOf(&NodeStats::recvFiles), "recv_files"},
      {kDayIns, "ins"},              {kDayCrashMarks - 1, "outs"},
      {kDayCrashMarks, "crash_marks"}, {kDayBadAnswers, "bad_answers"},
  };
  for (const auto& c : cases) EXPECT_STREQ(dayFigureKey(c.figure), c.key) << c.figure;
  EXPECT_EQ(kDayFigures, kDayBadAnswers + 1);
  EXPECT_STREQ(totalFigureKey(kTotalFigures - 1), "links");
}
