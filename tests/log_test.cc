#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <initializer_list>
#include <iterator>
#include <random>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include "log/log_format.h"
#include "run/run_state.h"
#include "stats/event_log.h"
#include "stats/node_index.h"
#include "support/selecting.h"
#include "support/test_support.h"
#include "time/local_time.h"
#include "support/test_run.h"

namespace {

using namespace event;  // the record types, unqualified in the cases below

using namespace session_payload;  // the offsets inside a session's payload

// Today in the tests: 2026-12-22, a day with no offset change in any zone
// used here.
Moment localMoment(int day, int hour, int minute, int second) {
  return fromLocalTimeExact(LocalDateTime{2026, 12, day, hour, minute, second});
}

Moment nowMoment() { return localMoment(22, 12, 0, 0); }

struct Window {
  int startHour, startMinute, endHour, endMinute;
  bool wholeDay;
};

// A run with the window and days, its period computed for today noon.
void setUp(TestRun& run, Window w, int32_t startDay, int32_t endDay) {
  run.settings.startDay = startDay;
  run.settings.endDay = endDay;
  run.settings.workWindow.span = w.wholeDay ? WindowSpan::kWholeDay : WindowSpan::kHours;
  run.settings.workWindow.start = {static_cast<uint8_t>(w.startHour),
                                   static_cast<uint8_t>(w.startMinute), 0};
  run.settings.workWindow.end = {static_cast<uint8_t>(w.endHour), static_cast<uint8_t>(w.endMinute),
                                 static_cast<uint8_t>(w.wholeDay ? 59 : 0)};
  computePeriod(run.settings, run.clock, nowMoment());
}

const Window kDayWindow = {8, 0, 20, 0, false};
const Window kNightWindow = {22, 0, 6, 0, false};
const Window kSameHour = {8, 0, 8, 30, false};
const Window kWholeDay = {0, 0, 23, 59, true};

const char* const kZones[] = {"UTC", "Europe/Berlin", "America/New_York", "Asia/Kolkata"};

}  // namespace

TEST(LogPeriod, BoundsOfTheWindowShapes) {
  struct Case {
    Window window;
    int32_t startDay, endDay;
    int startDate, startHour, startMinute, startSecond;
    int endDate, endHour, endMinute, endSecond;
  } cases[] = {
      {kDayWindow, 1, 0, 22, 8, 0, 0, 22, 20, 0, 0},
      {kNightWindow, 1, 0, 21, 22, 0, 0, 22, 6, 0, 0},
      {kDayWindow, 3, 1, 20, 8, 0, 0, 21, 20, 0, 0},
      {kNightWindow, 3, 1, 19, 22, 0, 0, 21, 6, 0, 0},
      // Start and end in the same hour count as crossing midnight.
      {kSameHour, 1, 0, 21, 8, 0, 0, 22, 8, 30, 0},
      {kWholeDay, 7, 1, 16, 0, 0, 0, 21, 23, 59, 59},
      {kWholeDay, 1, 0, 22, 0, 0, 0, 22, 23, 59, 59},
      // A window 08:30-08:00 crosses midnight as well.
      {Window{8, 30, 8, 0, false}, 1, 0, 21, 8, 30, 0, 22, 8, 0, 0},
  };
  for (const char* zone : kZones) {
    ZoneScope scope(zone);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(zone) + " start " + std::to_string(c.window.startHour) + " days " +
                   std::to_string(c.startDay) + "/" + std::to_string(c.endDay));
      TestRun run;
      setUp(run, c.window, c.startDay, c.endDay);
      Moment start = localMoment(c.startDate, c.startHour, c.startMinute, c.startSecond);
      EXPECT_EQ(run.settings.periodStart, start);
      EXPECT_EQ(run.settings.periodEnd,
                localMoment(c.endDate, c.endHour, c.endMinute, c.endSecond));
      EXPECT_EQ(run.settings.lookbackStart, start - 86400u);
    }
  }
}

TEST(LogPeriod, EqualDaysGiveAnEmptyPeriod) {
  ZoneScope scope("UTC");
  for (Window w : {kDayWindow, kNightWindow, kWholeDay}) {
    TestRun run;
    setUp(run, w, 2, 2);
    EXPECT_GT(run.settings.periodStart, run.settings.periodEnd);
    for (Moment t = run.settings.lookbackStart; t < run.settings.lookbackStart + 4 * 86400u;
         t += 1800) {
      Moment time = t;
      uint32_t duration = 0;
      EXPECT_FALSE(selectEvent(run, time, duration)) << t;
    }
  }
}

TEST(LogPeriod, DayCountsWrapAsThirtyTwoBitProducts) {
  ZoneScope scope("UTC");
  TestRun run;
  setUp(run, kDayWindow, INT32_MAX, INT32_MIN);
  Moment t0 = localMoment(22, 8, 0, 0);
  EXPECT_EQ(run.settings.periodStart, t0 - static_cast<uint32_t>(INT32_MAX) * 86400u + 86400u);
  EXPECT_EQ(run.settings.lookbackStart, run.settings.periodStart - 86400u);
  EXPECT_EQ(run.settings.periodEnd,
            localMoment(22, 20, 0, 0) - static_cast<uint32_t>(INT32_MIN) * 86400u);
  setUp(run, kNightWindow, -1, -3);
  EXPECT_EQ(run.settings.periodStart, localMoment(23, 22, 0, 0));
  EXPECT_EQ(run.settings.periodEnd, localMoment(25, 6, 0, 0));
}

TEST(LogSelect, PeriodBoundsAreInclusiveOnTheStart) {
  for (const char* zone : kZones) {
    SCOPED_TRACE(zone);
    ZoneScope scope(zone);
    TestRun run;
    setUp(run, kWholeDay, 1, 0);
    struct Case {
      Moment time;
      uint32_t duration;
      bool selected;
    } cases[] = {
        {run.settings.periodEnd, 0, true},
        {run.settings.periodEnd, 10800, true},  // the end of an event is never compared
        {run.settings.periodEnd + 1, 0, false},
        {run.settings.periodStart, 5, true},
        {run.settings.periodStart - 1, 3600, false},
        {run.settings.lookbackStart - 1, 86400 * 3, false},
    };
    for (const Case& c : cases) {
      Moment time = c.time;
      uint32_t duration = c.duration;
      EXPECT_EQ(selectEvent(run, time, duration), c.selected) << c.time;
      if (c.selected) {
        EXPECT_EQ(time, c.time);
        EXPECT_EQ(duration, c.duration);
      }
    }
  }
}

TEST(LogSelect, ClippingToTheWindow) {
  struct Case {
    Window window;
    int date, hour, minute, second;  // local start of the event
    uint32_t duration;
    bool selected;
    int clippedDate, clippedHour, clippedMinute, clippedSecond;
    uint32_t clippedDuration;
  } cases[] = {
      // 08:00-20:00, the period is today's window.
      {kDayWindow, 22, 7, 50, 0, 1200, true, 22, 8, 0, 0, 600},
      {kDayWindow, 22, 19, 50, 0, 1200, true, 22, 19, 50, 0, 600},
      {kDayWindow, 22, 20, 0, 1, 600, false, 0, 0, 0, 0, 0},
      {kDayWindow, 22, 20, 0, 0, 0, true, 22, 20, 0, 0, 0},
      {kDayWindow, 22, 7, 0, 0, 3599, false, 0, 0, 0, 0, 0},
      {kDayWindow, 22, 7, 0, 0, 3600, true, 22, 8, 0, 0, 0},
      {kDayWindow, 22, 7, 0, 0, 86400, true, 22, 8, 0, 0, 43200},
      {kDayWindow, 22, 12, 0, 0, 60, true, 22, 12, 0, 0, 60},
      // Clipped to the window of yesterday: before the period.
      {kDayWindow, 21, 19, 0, 0, 86400, false, 0, 0, 0, 0, 0},
      // 22:00-06:00, the period is yesterday 22:00 to today 06:00.
      {kNightWindow, 22, 5, 50, 0, 1800, true, 22, 5, 50, 0, 600},
      {kNightWindow, 21, 21, 50, 0, 1200, true, 21, 22, 0, 0, 600},
      {kNightWindow, 22, 7, 0, 0, 3600, false, 0, 0, 0, 0, 0},
      {kNightWindow, 22, 5, 0, 0, 18 * 3600, true, 22, 5, 0, 0, 18 * 3600},
      {kNightWindow, 21, 23, 0, 0, 10 * 3600, true, 21, 23, 0, 0, 10 * 3600},
      {kNightWindow, 22, 6, 0, 0, 0, true, 22, 6, 0, 0, 0},
      {kNightWindow, 22, 6, 0, 1, 0, false, 0, 0, 0, 0, 0},
      // Same-hour window: clipping changes nothing.
      {kSameHour, 22, 7, 0, 0, 7200, true, 22, 7, 0, 0, 7200},
      {kSameHour, 21, 12, 0, 0, 60, true, 21, 12, 0, 0, 60},
      {kSameHour, 21, 7, 59, 59, 60, false, 0, 0, 0, 0, 0},
      // The whole day: no clipping.
      {kWholeDay, 22, 23, 59, 0, 3 * 3600, true, 22, 23, 59, 0, 3 * 3600},
  };
  for (const char* zone : kZones) {
    ZoneScope scope(zone);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(zone) + " event at " + std::to_string(c.date) + " " +
                   std::to_string(c.hour) + ":" + std::to_string(c.minute) + ":" +
                   std::to_string(c.second) + " for " + std::to_string(c.duration));
      TestRun run;
      setUp(run, c.window, 1, 0);
      Moment time = localMoment(c.date, c.hour, c.minute, c.second);
      uint32_t duration = c.duration;
      ASSERT_EQ(selectEvent(run, time, duration), c.selected);
      if (c.selected) {
        EXPECT_EQ(time, localMoment(c.clippedDate, c.clippedHour, c.clippedMinute,
                                    c.clippedSecond));
        EXPECT_EQ(duration, c.clippedDuration);
      }
    }
  }
}

// The clipping of the reader, with the cached local time, against the same
// steps on the C library's conversions, for events all through a year in
// zones with changes (St. John's sets its clocks back at 00:01, Lord Howe by
// half an hour) and each window shape.
TEST(LogSelect, ClippingMatchesTheExactConversionsAllYear) {
  struct Reference {
    // The clipping steps on toLocalTimeExact and fromLocalTimeExact.
    static bool select(const TestRun& run, Moment& time, uint32_t& duration) {
      if (time < run.settings.lookbackStart) return false;
      const WorkWindow& w = run.settings.workWindow;
      if (w.span != WindowSpan::kWholeDay) {
        LocalDateTime date = toLocalTimeExact(time);
        auto at = [&](const TimeOfDay& t) {
          LocalDateTime l = date;
          l.hour = t.hour;
          l.minute = t.minute;
          l.second = t.second;
          return fromLocalTimeExact(l);
        };
        const Moment start = at(w.start), end = at(w.end);
        Moment eventEnd = time + duration;
        if (w.start.hour < w.end.hour) {
          if (time > end || eventEnd < start) return false;
          if (time < start) {
            duration -= start - time;
            time = start;
          }
          if (time + duration > end) duration = end - time;
        } else {
          if (time > end && eventEnd < start) return false;
          if (end < time && time < start) {
            duration -= start - time;
            time = start;
          }
          eventEnd = time + duration;
          if (end < eventEnd && eventEnd < start) duration = end - time;
        }
      }
      return run.settings.periodStart <= time && time <= run.settings.periodEnd;
    }
  };
  for (const char* zone : {"Europe/Berlin", "America/St_Johns", "Australia/Lord_Howe"}) {
    ZoneScope scope(zone);
    for (const Window window : {kDayWindow, kNightWindow, kSameHour}) {
      SCOPED_TRACE(std::string(zone) + ", window from " + std::to_string(window.startHour));
      TestRun run;
      setUp(run, window, 370, 0);
      std::mt19937 random(7);
      for (Moment t = localMoment(1, 0, 0, 0) - 366 * 86400u; t < nowMoment(); t += 433 + random() % 600) {
        Moment time = t, expectedTime = t;
        uint32_t duration = random() % 4 == 0 ? random() % 90000 : random() % 3600;
        uint32_t expectedDuration = duration;
        const bool expected = Reference::select(run, expectedTime, expectedDuration);
        ASSERT_EQ(selectEvent(run, time, duration), expected) << "at " << t;
        if (expected) {
          ASSERT_EQ(time, expectedTime) << "at " << t;
          ASSERT_EQ(duration, expectedDuration) << "at " << t;
        }
      }
    }
  }
}

TEST(LogSelect, WrappingEndsFollowTheUnsignedRules) {
  ZoneScope scope("UTC");
  TestRun run;
  run.settings.startDay = 1;
  run.settings.endDay = 0;
  run.settings.workWindow = {WindowSpan::kHours, {8, 0, 0}, {20, 0, 0}};
  // 2106-02-07 06:28:15 UTC is the last moment; today is that day.
  computePeriod(run.settings, run.clock, UINT32_MAX);
  Moment time = UINT32_MAX - 3 * 3600;  // 03:28:15, before the window
  uint32_t duration = 6 * 3600;         // its end wraps past the last moment
  EXPECT_FALSE(selectEvent(run, time, duration));
  run.settings.workWindow = {WindowSpan::kHours, {22, 0, 0}, {4, 0, 0}};
  computePeriod(run.settings, run.clock, UINT32_MAX);
  time = UINT32_MAX - 3 * 3600;  // 03:28:15, in the morning part
  duration = 6 * 3600;
  ASSERT_TRUE(selectEvent(run, time, duration));
  EXPECT_EQ(duration, 6u * 3600);
}

TEST(LogSelect, ClippedSessionCarriesItsClippedDuration) {
  ZoneScope scope("Europe/Berlin");
  TestRun run;
  allocateRunCounts(run.counts);
  run.settings.timeGrid.slotsPerHour = 2;
  setUp(run, kDayWindow, 1, 0);
  SessionInfo info;
  info.zone = 2;
  info.net = 5020;
  info.node = 10;
  info.duration = 1200;
  selectRecord(run, Incoming, localMoment(22, 7, 50, 0), 1200, &info);
  EXPECT_EQ(info.duration, 600u);
  ASSERT_EQ(run.counts.nodeCount, 1);
  EXPECT_EQ(run.counts.nodeTable[0].inElapsed, 600);
  EXPECT_EQ(run.counts.onlineSeconds, 600);
  releaseRunState(run);
}

namespace {

// Binary records for the reader tests.
void addRecord(std::string& log, Moment time, uint8_t type, uint32_t duration) {
  uint8_t bytes[kHeaderSize + kSessionSize] = {};
  writeU32(bytes, time);
  bytes[4] = type;
  if (isSession(type)) {
    writeU16(bytes + kHeaderSize + kZone, 2);
    writeU16(bytes + kHeaderSize + kNet, 5020);
    writeU32(bytes + kHeaderSize + kDuration, duration);
  } else if (type == ByteMark) {
    bytes[kHeaderSize] = 0xFF;
  } else if (type != Mark) {
    writeU32(bytes + kHeaderSize, duration);
  }
  log.append(reinterpret_cast<const char*>(bytes), kHeaderSize + payloadSize(type));
}

struct ReadResult {
  LogReadResult status;
  std::string out;
};

// readEventLog over `path` with a period from 1971 to 2081 and no clipping.
ReadResult readLog(TestRun& run, const std::string& path, const ReadTuning& tuning = {}) {
  allocateRunCounts(run.counts);
  run.settings.logPath = path;
  run.settings.startDay = 20000;
  run.settings.endDay = -20000;
  run.settings.workWindow = {WindowSpan::kWholeDay, {0, 0, 0}, {23, 59, 59}};
  run.settings.timeGrid = {24, 2};
  testing::internal::CaptureStdout();
  const LogReadResult status = readEventLogAt(run.settings, run.clock, run.counts, run.messages,
                                              static_cast<Moment>(std::time(nullptr)), tuning);
  std::fflush(stdout);
  return {status, testing::internal::GetCapturedStdout()};
}

// The ways of reading a log that must all count it alike: alone, the
// reference; in pieces with prefixes so small that a log of some kilobytes
// is really cut, and whose points fall on the log's walk or off it; through
// buffers down to one record, so that records straddle them; and with
// wrong points, so that every piece after the first is counted again at
// the merge.
struct ReadWay {
  ReadTuning tuning;
  const char* name;
};

const ReadWay kReadWays[] = {
    {{.pieces = 1}, "alone"},
    {{.pieces = 1, .bufferSize = 61}, "alone, buffer 61"},
    {{.pieces = 2, .prefix = 1}, "2 pieces, prefix 1"},
    {{.pieces = 3, .prefix = 64, .bufferSize = 61}, "3 pieces, prefix 64, buffer 61"},
    {{.pieces = 4, .prefix = 300, .bufferSize = 1500}, "4 pieces, prefix 300, buffer 1500"},
    {{.pieces = 7, .prefix = 4099, .bufferSize = 64}, "7 pieces, prefix 4099, buffer 64"},
    {{.pieces = 16, .prefix = 64, .bufferSize = 4099}, "16 pieces, prefix 64, buffer 4099"},
    {{.pieces = 3}, "3 pieces, prefix 1 MiB"},
    {{.pieces = 2, .prefix = 1, .wrongPoints = true}, "2 pieces, prefix 1, wrong points"},
    {{.pieces = 5, .prefix = 300, .bufferSize = 61, .wrongPoints = true},
     "5 pieces, prefix 300, buffer 61, wrong points"},
};

const Moment kNoon = 1797940800;  // 2026-12-22 12:00:00 UTC

}  // namespace

TEST(LogRead, MissingAndEmptyLogs) {
  ZoneScope scope("UTC");
  TempDir dir;
  {
    TestRun run;
    ReadResult r = readLog(run, dir.file("absent.log"));
    EXPECT_EQ(r.status, LogReadResult::kNotOpened);
    EXPECT_EQ(r.out, "\nERROR: Can not open file " + dir.file("absent.log") + "\n");
  }
  {
    writeFile(dir.file("empty.log"), "");
    for (const ReadWay& way : kReadWays) {
      SCOPED_TRACE(way.name);
      TestRun run;
      ReadResult r = readLog(run, dir.file("empty.log"), way.tuning);
      EXPECT_EQ(r.status, LogReadResult::kRead);
      EXPECT_EQ(r.out, "");
      EXPECT_EQ(run.counts.dayCount, 0);
      releaseRunState(run);
    }
  }
}

TEST(LogRead, EveryCutIsDamageAndKeepsTheRecordsBefore) {
  ZoneScope scope("UTC");
  TempDir dir;
  // Durations are powers of two, so busySeconds tells which records came.
  std::string log;
  std::vector<size_t> ends;  // end offset of each record
  std::vector<int32_t> busy;  // busySeconds after each record
  const uint8_t types[] = {Dial, Mark, ByteMark, Incoming, 200, Terminal, Outgoing, Answer};
  int32_t sum = 0;
  for (size_t i = 0; i < sizeof types; ++i) {
    uint32_t duration = 1u << i;
    addRecord(log, kNoon + static_cast<Moment>(i), types[i], duration);
    if (types[i] != Mark && types[i] != ByteMark) sum += static_cast<int32_t>(duration);
    ends.push_back(log.size());
    busy.push_back(sum);
  }
  for (const ReadWay& way : kReadWays)
  for (size_t length = 0; length <= log.size(); ++length) {
    SCOPED_TRACE(std::string(way.name) + ", length " + std::to_string(length));
    writeFile(dir.file("cut.log"), log.substr(0, length));
    TestRun run;
    ReadResult r = readLog(run, dir.file("cut.log"), way.tuning);
    int32_t expected = 0;
    bool whole = length == 0;
    for (size_t i = 0; i < ends.size(); ++i) {
      if (ends[i] <= length) expected = busy[i];
      whole = whole || ends[i] == length;
    }
    EXPECT_EQ(r.status, whole ? LogReadResult::kRead : LogReadResult::kInvalid);
    EXPECT_EQ(r.out, whole ? "" : "\nERROR: Log file have invalid format\n");
    EXPECT_EQ(run.counts.busySeconds, expected);
    releaseRunState(run);
  }
}

TEST(LogRead, RecordsStraddlingBlocks) {
  ZoneScope scope("UTC");
  TempDir dir;
  // Record sizes 5, 6, 9 and 61 in turn put record ends at every offset
  // of a buffer; the log is several buffers long, and longer than a piece's
  // prefix of 1 MiB.
  std::string log;
  const int kRounds = 40000;
  for (int i = 0; i < kRounds; ++i) {
    Moment t = kNoon + static_cast<Moment>(i);
    addRecord(log, t, Mark, 0);
    addRecord(log, t, ByteMark, 0);
    addRecord(log, t, Dial, 1);
    addRecord(log, t, Outgoing, 2);
  }
  ASSERT_GT(log.size(), 3u << 20);
  writeFile(dir.file("big.log"), log);
  for (const ReadWay& way : kReadWays) {
    SCOPED_TRACE(way.name);
    TestRun run;
    ReadResult r = readLog(run, dir.file("big.log"), way.tuning);
    EXPECT_EQ(r.status, LogReadResult::kRead);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(run.counts.dialCount, kRounds);
    EXPECT_EQ(run.counts.onlineSeconds, 2 * kRounds);
    EXPECT_EQ(run.counts.busySeconds, 3 * kRounds);
    releaseRunState(run);
  }
}

// A read(2) that fails is the log's damage, never its end: /proc/self/mem
// opens as a regular file whose first page cannot be read.
TEST(LogRead, AReadErrorIsReportedAsDamage) {
  ZoneScope scope("UTC");
  for (const ReadWay& way : kReadWays) {
    SCOPED_TRACE(way.name);
    TestRun run;
    ReadResult r = readLog(run, "/proc/self/mem", way.tuning);
    EXPECT_EQ(r.status, LogReadResult::kInvalid);
    EXPECT_EQ(r.out, "\nERROR: Log file have invalid format\n");
    releaseRunState(run);
  }
}

TEST(LogRead, LogWrittenWhileItIsRead) {
  // A writer that delivers the log in small pieces, cutting records in the
  // middle: short reads are not the end of the log. A FIFO is read alone
  // whatever piece count is asked for.
  ZoneScope scope("UTC");
  TempDir dir;
  std::string fifo = dir.file("live.log");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::string log;
  for (int i = 0; i < 50; ++i) addRecord(log, kNoon + static_cast<Moment>(i), Incoming, 10);
  const ReadTuning tunings[] = {{.pieces = 1}, {.pieces = 4, .prefix = 1}, {.pieces = 0, .bufferSize = 61}};
  for (const ReadTuning& tuning : tunings)
  for (const bool cutAtEnd : {false, true}) {
    SCOPED_TRACE(std::to_string(tuning.pieces) + " pieces, buffer " + std::to_string(tuning.bufferSize) +
                 (cutAtEnd ? ", cut at the end" : ""));
    std::string content = cutAtEnd ? log + log.substr(0, 30) : log;
    std::thread writer([&] {
      FILE* out = std::fopen(fifo.c_str(), "wb");
      if (out == nullptr) return;
      for (size_t pos = 0; pos < content.size(); pos += 23) {
        std::fwrite(content.data() + pos, 1, std::min<size_t>(23, content.size() - pos), out);
        std::fflush(out);
        usleep(200);
      }
      std::fclose(out);
    });
    TestRun run;
    ReadResult r = readLog(run, fifo, tuning);
    writer.join();
    EXPECT_EQ(r.status, cutAtEnd ? LogReadResult::kInvalid : LogReadResult::kRead);
    EXPECT_EQ(r.out, cutAtEnd ? "\nERROR: Log file have invalid format\n" : "");
    EXPECT_EQ(run.counts.onlineSeconds, 500);
    releaseRunState(run);
  }
}

namespace {

// A session record of the given address and traffic.
void addSession(std::string& log, Moment time, uint8_t type, uint32_t duration,
                const NodeAddress& a, uint32_t traffic) {
  uint8_t bytes[kHeaderSize + kSessionSize] = {};
  writeU32(bytes, time);
  bytes[4] = type;
  uint8_t* p = bytes + kHeaderSize;
  writeU16(p + kZone, a.zone);
  writeU16(p + kNet, a.net);
  writeU16(p + kNode, a.node);
  writeU16(p + kPoint, a.point);
  writeU32(p + kDuration, duration);
  writeU32(p + kSentMail, traffic);
  writeU32(p + kRecvEcho, traffic / 3);
  writeU32(p + kSentFiles, traffic * 7);
  log.append(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

// The address of node `i` of a random log.
NodeAddress nodeAddress(int i) {
  return NodeAddress{static_cast<uint16_t>(1 + i % 5), static_cast<uint16_t>(i / 5 % 4000),
                     static_cast<uint16_t>(i / 20000), static_cast<uint16_t>(i % 3 == 0 ? i % 7 : 0)};
}

// A random log of `records` records over about two weeks from `first`,
// whose sessions come from `nodes` addresses: mostly in order, and with
// `stepsBack` now and then a short step back; long events across slots,
// days and the window's ends. A session's traffic is `trafficBase` plus up
// to 99,999.
struct LogShape {
  int records, nodes;
  uint32_t trafficBase = 0;
  bool stepsBack = true;
  Moment first = 0;  // 0: 2026-12-08 00:00
};

std::string randomLog(uint32_t seed, const LogShape& shape) {
  std::mt19937 random(seed);
  const uint8_t types[] = {Answer, Dial, Terminal, BBS, External, Incoming, Outgoing,
                           Incoming, Outgoing, Incoming, Mark, ByteMark, 9, Incoming, Outgoing};
  std::string log;
  Moment now = shape.first != 0 ? shape.first : localMoment(8, 0, 0, 0);
  // Steps forward of twice the mean gap, now and then a short one back.
  const uint32_t step = 2 * 15 * 86400 / static_cast<uint32_t>(shape.records);
  int sessions = 0;
  for (int i = 0; i < shape.records; ++i) {
    const bool back = random() % 20 == 0 && shape.stepsBack;
    now += back ? -static_cast<Moment>(random() % step) : random() % step;
    const uint8_t type = types[random() % std::size(types)];
    const uint32_t duration = random() % 10 == 0 ? random() % 100000 : random() % 2000;
    if (isSession(type)) {
      // The first sessions meet every address once, so that all of them occur.
      const int node = sessions < shape.nodes ? sessions
                                              : static_cast<int>(random() % static_cast<uint32_t>(shape.nodes));
      ++sessions;
      addSession(log, now, type, duration, nodeAddress(node),
                 shape.trafficBase + static_cast<uint32_t>(random() % 100000));
    } else {
      addRecord(log, now, type, duration);
    }
  }
  return log;
}

// Reads the log with today `now` (2026-12-22 noon), 15 days back.
ReadResult countLog(TestRun& run, const std::string& path, const ReadTuning& tuning, Window window,
                    int32_t crash, Moment now = nowMoment()) {
  allocateRunCounts(run.counts);
  run.settings.logPath = path;
  run.settings.crashSeconds = crash;
  run.settings.timeGrid = {24, 3};
  run.settings.startDay = 15;
  run.settings.endDay = 0;
  run.settings.workWindow.span = window.wholeDay ? WindowSpan::kWholeDay : WindowSpan::kHours;
  run.settings.workWindow.start = {static_cast<uint8_t>(window.startHour),
                                   static_cast<uint8_t>(window.startMinute), 0};
  run.settings.workWindow.end = {static_cast<uint8_t>(window.endHour),
                                 static_cast<uint8_t>(window.endMinute),
                                 static_cast<uint8_t>(window.wholeDay ? 59 : 0)};
  testing::internal::CaptureStdout();
  const LogReadResult status = readEventLogAt(run.settings, run.clock, run.counts, run.messages, now, tuning);
  std::fflush(stdout);
  return {status, testing::internal::GetCapturedStdout()};
}

void expectSameCounts(const TestRun& a, const TestRun& b) {
  ASSERT_EQ(a.counts.nodeCount, b.counts.nodeCount);
  for (int32_t i = 0; i < a.counts.nodeCount; ++i) {
    SCOPED_TRACE("node " + std::to_string(i));
    const NodeStats& x = a.counts.nodeTable[static_cast<size_t>(i)];
    const NodeStats& y = b.counts.nodeTable[static_cast<size_t>(i)];
    for (const NodeCounter& counter : kNodeCounters) {
      ASSERT_EQ(x.*counter.field, y.*counter.field) << counter.name;
    }
    ASSERT_EQ(x.lastEnd, y.lastEnd);
    ASSERT_EQ(x.key, y.key);
    ASSERT_TRUE(x.line && y.line);
    ASSERT_EQ(std::string(x.line->begin(), x.line->end()), std::string(y.line->begin(), y.line->end()));
    ASSERT_EQ(nodeIndexFindKey(b.counts.nodeIndex, b.counts.nodeTable, y.key), i);
  }
  EXPECT_EQ(a.counts.busySlotSeconds, b.counts.busySlotSeconds);
  ASSERT_EQ(a.counts.badLine == nullptr, b.counts.badLine == nullptr);
  if (a.counts.badLine) {
    EXPECT_EQ(*a.counts.badLine, *b.counts.badLine);
    EXPECT_EQ(*a.counts.badCounts, *b.counts.badCounts);
  }
  EXPECT_EQ(a.counts.answerCount, b.counts.answerCount);
  EXPECT_EQ(a.counts.dialCount, b.counts.dialCount);
  EXPECT_EQ(a.counts.busySeconds, b.counts.busySeconds);
  EXPECT_EQ(a.counts.onlineSeconds, b.counts.onlineSeconds);
  EXPECT_EQ(a.counts.dayCount, b.counts.dayCount);
  EXPECT_EQ(a.counts.dayAnchor, b.counts.dayAnchor);
  EXPECT_EQ(a.counts.pendingAnswer, b.counts.pendingAnswer);
}

// Reads the log at `path` alone and then with each of `tunings`, in each
// window and with each CRASH, and expects of every reading the status, the
// messages and the counts of reading alone. `check` looks at the reading
// alone first.
template <typename Tunings, typename Check>
void expectReadAsAlone(const std::string& path, const Tunings& tunings, std::initializer_list<Window> windows,
                       std::initializer_list<int32_t> crashes, Moment now, Check check) {
  for (const Window window : windows) {
    for (const int32_t crash : crashes) {
      SCOPED_TRACE("window from " + std::to_string(window.startHour) + ", crash " + std::to_string(crash));
      TestRun alone;
      const ReadResult expected = countLog(alone, path, {.pieces = 1}, window, crash, now);
      ASSERT_EQ(expected.status, LogReadResult::kRead);
      check(alone, expected, window);
      for (const ReadTuning& tuning : tunings) {
        SCOPED_TRACE(std::to_string(tuning.pieces) + " pieces, prefix " + std::to_string(tuning.prefix) +
                     ", buffer " + std::to_string(tuning.bufferSize) +
                     (tuning.wrongPoints ? ", wrong points" : ""));
        TestRun run;
        const ReadResult got = countLog(run, path, tuning, window, crash, now);
        EXPECT_EQ(got.status, expected.status);
        EXPECT_EQ(got.out, expected.out);
        expectSameCounts(alone, run);
        releaseRunState(run);
        if (testing::Test::HasFatalFailure()) break;
      }
      releaseRunState(alone);
    }
  }
}

// The tunings of kReadWays that read in pieces, less those whose buffers
// hold a record or two: through them a log of megabytes takes long, and
// the tests above read them.
std::vector<ReadTuning> piecesWays() {
  std::vector<ReadTuning> tunings;
  for (const ReadWay& way : kReadWays) {
    const bool smallBuffer = way.tuning.bufferSize != 0 && way.tuning.bufferSize < 1500;
    if (way.tuning.pieces != 1 && !smallBuffer) tunings.push_back(way.tuning);
  }
  return tunings;
}

}  // namespace

// Counting in pieces must leave exactly the run that counting alone leaves,
// and print the same: with few nodes, and with more nodes than the table
// holds (the refused lookups each print their message), some or far more,
// so that one piece alone may fill the table; and with sessions of about
// 4e9 bytes, whose sums pass 2^32 in every node and are exact in every way.
TEST(LogRead, PiecesCountAsCountingAlone) {
  ZoneScope scope("Europe/Berlin");
  TempDir dir;
  struct Case {
    const char* name;
    LogShape shape;
  };
  const Case cases[] = {{"few nodes", {.records = 40000, .nodes = 60}},
                        {"more nodes than the table holds", {.records = 60000, .nodes = 17000}},
                        {"far more nodes than the table holds", {.records = 70000, .nodes = 25000}},
                        {"traffic past 2^32", {.records = 40000, .nodes = 60, .trafficBase = 3900000000u}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.file("random.log");
    writeFile(path, randomLog(20261222, c.shape));
    expectReadAsAlone(path, piecesWays(), {kWholeDay, kDayWindow, kNightWindow}, {300, -1},
                      nowMoment(),
                      [&](const TestRun& alone, const ReadResult& expected, Window window) {
                        if (c.shape.nodes > kNodeLimit && window.wholeDay) {
                          ASSERT_EQ(alone.counts.nodeCount, kNodeLimit);
                          ASSERT_NE(expected.out, "");
                        }
                        if (c.shape.trafficBase != 0) {
                          // Each node's sessions sum past 2^32 in every traffic counter
                          // that takes the session's sentMail.
                          for (int32_t i = 0; i < alone.counts.nodeCount; ++i) {
                            const NodeStats& node = alone.counts.nodeTable[static_cast<size_t>(i)];
                            ASSERT_GT(node.sentMail, uint64_t{1} << 32) << "node " << i;
                            ASSERT_EQ(node.sentMail, node.inMail + node.outMail) << "node " << i;
                          }
                        }
                      });
  }
}

// Every piece count from 1 to 16 (pieces of a week of the log down to a
// day): over a log with steps back, whose merge walks a piece again for
// its day count, and over one whose starts never decrease, whose merge
// searches the piece's marks from the anchor the pieces before leave.
TEST(LogRead, EveryPieceCountCountsAsAlone) {
  ZoneScope scope("Europe/Berlin");
  TempDir dir;
  std::vector<ReadTuning> tunings;
  const uint64_t prefixes[] = {1, 64, 300, 4099};
  for (int pieces = 1; pieces <= 16; ++pieces) {
    tunings.push_back({.pieces = pieces, .prefix = prefixes[pieces % 4]});
  }
  for (const bool stepsBack : {true, false}) {
    SCOPED_TRACE(stepsBack ? "steps back" : "starts never decrease");
    const std::string path = dir.file("random.log");
    writeFile(path, randomLog(7, {.records = 6000, .nodes = 40, .stepsBack = stepsBack}));
    expectReadAsAlone(path, tunings, {kWholeDay, kDayWindow, kNightWindow}, {300, -1}, nowMoment(),
                      [](const TestRun& alone, const ReadResult&, Window) {
                        ASSERT_GE(alone.counts.dayCount, 14);
                      });
  }
}

// A CRASH longer than the moments since 1970: a piece tests the first
// incoming session of each node against no session before it, and marks
// it; where the node's last session before the piece ended after that
// session began, counting alone does not, and the piece must be counted
// again. In 2026 with CRASH 2000000000, and in January 1970 with CRASH
// 2000000000 and 1000000 (under which a piece's first sessions from
// 1000000 seconds on are not marked, and the merge marks those that follow
// the node's session before within the CRASH).
TEST(LogRead, APieceWhoseFirstCrashTestsMarkWronglyIsCountedAgain) {
  ZoneScope scope("Europe/Berlin");
  TempDir dir;
  const Moment january3 = fromLocalTimeExact(LocalDateTime{1970, 1, 3, 0, 0, 0});
  const Moment january17 = fromLocalTimeExact(LocalDateTime{1970, 1, 17, 12, 0, 0});
  struct Case {
    const char* name;
    Moment first, now;
    int32_t crash;
  };
  const Case cases[] = {{"2026, CRASH 2000000000", 0, nowMoment(), 2000000000},
                        {"1970, CRASH 2000000000", january3, january17, 2000000000},
                        {"1970, CRASH 1000000", january3, january17, 1000000}};
  const ReadTuning tunings[] = {{.pieces = 2, .prefix = 64},
                                {.pieces = 5, .prefix = 300},
                                {.pieces = 16, .prefix = 1, .bufferSize = 1500}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.file("random.log");
    writeFile(path, randomLog(11, {.records = 8000, .nodes = 30, .first = c.first}));
    expectReadAsAlone(path, tunings, {kWholeDay, kNightWindow}, {c.crash}, c.now,
                      [](const TestRun& alone, const ReadResult&, Window) {
                        ASSERT_EQ(alone.counts.nodeCount, 30);
                      });
  }
}

// What the file holds beyond its size when reading starts is read after
// the pieces, on one thread: a writer appends sessions, one write(2)
// each, while the log is read in pieces. The reading counts some of them,
// and must count them as reading alone counts the log of the sessions it
// took.
TEST(LogRead, RecordsAppendedWhileTheLogIsReadInPieces) {
  ZoneScope scope("Europe/Berlin");
  TempDir dir;
  const std::string initial = randomLog(3, {.records = 20000, .nodes = 50});
  // Sessions of one second each (so that onlineSeconds tells how many were
  // counted), of nodes old and new, in the day window.
  std::vector<std::string> appended;
  for (int i = 0; i < 20000; ++i) {
    std::string record;
    addSession(record, localMoment(21, 9, 0, 0) + static_cast<Moment>(i / 2), i % 3 == 0 ? Outgoing : Incoming,
               1, nodeAddress(i % 70), static_cast<uint32_t>(i));
    appended.push_back(record);
  }
  const std::string path = dir.file("growing.log");
  const std::string prefixPath = dir.file("prefix.log");
  const ReadTuning tunings[] = {{.pieces = 4, .prefix = 300}, {.pieces = 3, .prefix = 64, .bufferSize = 1500}};
  for (const ReadTuning& tuning : tunings) {
    SCOPED_TRACE(std::to_string(tuning.pieces) + " pieces");
    writeFile(path, initial);
    TestRun before;
    ASSERT_EQ(countLog(before, path, {.pieces = 1}, kDayWindow, 300).status, LogReadResult::kRead);
    const int32_t onlineBefore = before.counts.onlineSeconds;
    releaseRunState(before);

    const int fd = open(path.c_str(), O_WRONLY | O_APPEND);
    ASSERT_GE(fd, 0);
    std::atomic<bool> done{false};
    std::atomic<int> written{0};
    std::thread writer([&] {
      for (const std::string& record : appended) {
        if (done || write(fd, record.data(), record.size()) != static_cast<ssize_t>(record.size())) break;
        if (++written % 8 == 0) usleep(20);
      }
      done = true;
    });
    while (written < 20 && !done) usleep(100);
    TestRun run;
    const ReadResult got = countLog(run, path, tuning, kDayWindow, 300);
    done = true;
    writer.join();
    close(fd);
    ASSERT_EQ(got.status, LogReadResult::kRead);
    ASSERT_EQ(got.out, "");
    const int32_t taken = run.counts.onlineSeconds - onlineBefore;
    ASSERT_GE(taken, 20);
    ASSERT_LE(taken, written.load());

    std::string prefix = initial;
    for (int32_t i = 0; i < taken; ++i) prefix += appended[static_cast<size_t>(i)];
    writeFile(prefixPath, prefix);
    TestRun alone;
    const ReadResult expected = countLog(alone, prefixPath, {.pieces = 1}, kDayWindow, 300);
    EXPECT_EQ(expected.status, LogReadResult::kRead);
    expectSameCounts(alone, run);
    releaseRunState(alone);
    releaseRunState(run);
  }
}

// Events decades apart: the day count's rule takes the difference from the
// anchor as a signed 32-bit number, so an event more than 2^31 seconds
// (68 years) after the anchor opens no day, and neither does any event
// after it that lies as far. A piece that lies so far from the anchor
// before it must be walked again for its day count, not searched.
TEST(LogRead, DaysOpenAsAloneAcrossDecades) {
  ZoneScope scope("UTC");
  TempDir dir;
  const Moment y1975 = 157766400, y2000 = 946684800, y2045 = 2366841600;
  struct Case {
    const char* name;
    std::vector<Moment> clusters;  // 300 events from each, hours apart
    int32_t days;                  // that the rule opens
  };
  const Case cases[] = {{"1975, 2000, 2045", {y1975, y2000, y2045}, 3 * 38},
                        {"1975, 2045: no day in 2045", {y1975, y2045}, 38}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string log;
    for (const Moment first : c.clusters) {
      for (Moment i = 0; i < 300; ++i) addRecord(log, first + i * 11000, i % 2 ? Dial : Incoming, 60);
    }
    writeFile(dir.file("decades.log"), log);
    for (const ReadWay& way : kReadWays) {
      SCOPED_TRACE(way.name);
      TestRun run;
      ReadResult r = readLog(run, dir.file("decades.log"), way.tuning);
      EXPECT_EQ(r.status, LogReadResult::kRead);
      EXPECT_EQ(run.counts.dayCount, c.days);
      EXPECT_EQ(run.counts.dialCount, 150 * static_cast<int32_t>(c.clusters.size()));
      releaseRunState(run);
    }
  }
}

// The notes of what the log holds of the period come from its first and
// last records and from whether any event of it lies in the period, which
// every way of reading takes alike: the first record is the first piece's,
// the last the last piece's or the tail's. A mark is an event too.
TEST(LogRead, TheLogsSpanIsNotedAlikeInEveryWay) {
  ZoneScope scope("UTC");
  TempDir dir;
  const std::string path = dir.file("span.log");
  const std::string begins =
      "krel: LOGFILE " + path +
      " begins 2026-12-10 06:00, after the period's start 2026-12-03 00:00: it holds none of "
      "the period's days 2026-12-03 to 2026-12-09";
  const std::string ends =
      "krel: LOGFILE " + path +
      " ends 2026-12-18 17:55, before the period's end 2026-12-22 23:59: it holds none of the "
      "period's days 2026-12-19 to 2026-12-21";
  struct Case {
    const char* name;
    uint8_t type;
    Moment from, to;  // a record every five minutes from `from` to `to`
    std::vector<std::string> notes;
  };
  const Case cases[] = {
      {"sessions", Incoming, utc(2026, 12, 10, 6, 0), utc(2026, 12, 18, 17, 55), {begins, ends}},
      {"marks alone", Mark, utc(2026, 12, 10, 6, 0), utc(2026, 12, 18, 17, 55), {begins, ends}},
      {"marks before the period", Mark, utc(2026, 11, 20, 6, 0), utc(2026, 11, 28, 17, 55),
       {"krel: LOGFILE " + path +
            " ends 2026-11-28 17:55, before the period's end 2026-12-22 23:59: it holds none of "
            "the period's days 2026-12-03 to 2026-12-21",
        "krel: no event of " + path + " lies between 2026-12-03 00:00 and 2026-12-22 23:59"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string log;
    for (Moment at = c.from; at <= c.to; at += 300) addRecord(log, at, c.type, 60);
    writeFile(path, log);
    for (const ReadWay& way : kReadWays) {
      SCOPED_TRACE(way.name);
      TestRun run;
      run.messages.keep = true;
      FILE* notes = std::fopen("/dev/null", "w");
      ASSERT_NE(notes, nullptr);
      run.messages.notes = notes;
      allocateRunCounts(run.counts);
      run.settings.logPath = path;
      run.settings.startDay = 20;
      run.settings.endDay = 0;
      run.settings.workWindow = {WindowSpan::kWholeDay, {0, 0, 0}, {23, 59, 59}};
      run.settings.timeGrid = {24, 2};
      EXPECT_EQ(readEventLogAt(run.settings, run.clock, run.counts, run.messages, kNoon, way.tuning),
                LogReadResult::kRead);
      EXPECT_EQ(run.messages.noteLines, c.notes);
      std::fclose(notes);
      releaseRunState(run);
    }
  }
}
