#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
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
#include "stats/record_counting.h"
#include "support/selecting.h"
#include "support/test_support.h"
#include "time/local_time.h"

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
void setUp(RunState& run, Window w, int32_t startDay, int32_t endDay) {
  run.settings.startDay = startDay;
  run.settings.endDay = endDay;
  run.workWindow.wholeDay = w.wholeDay ? 1 : 0;
  run.workWindow.start = {static_cast<uint8_t>(w.startHour), static_cast<uint8_t>(w.startMinute), 0};
  run.workWindow.end = {static_cast<uint8_t>(w.endHour), static_cast<uint8_t>(w.endMinute),
                        static_cast<uint8_t>(w.wholeDay ? 59 : 0)};
  computePeriod(run, nowMoment());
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
      RunState run;
      setUp(run, c.window, c.startDay, c.endDay);
      Moment start = localMoment(c.startDate, c.startHour, c.startMinute, c.startSecond);
      EXPECT_EQ(run.periodStart, start);
      EXPECT_EQ(run.periodEnd, localMoment(c.endDate, c.endHour, c.endMinute, c.endSecond));
      EXPECT_EQ(run.lookbackStart, start - 86400u);
    }
  }
}

TEST(LogPeriod, EqualDaysGiveAnEmptyPeriod) {
  ZoneScope scope("UTC");
  for (Window w : {kDayWindow, kNightWindow, kWholeDay}) {
    RunState run;
    setUp(run, w, 2, 2);
    EXPECT_GT(run.periodStart, run.periodEnd);
    for (Moment t = run.lookbackStart; t < run.lookbackStart + 4 * 86400u; t += 1800) {
      Moment time = t;
      uint32_t duration = 0;
      EXPECT_FALSE(selectEvent(run, time, duration)) << t;
    }
  }
}

TEST(LogPeriod, DayCountsWrapAsThirtyTwoBitProducts) {
  ZoneScope scope("UTC");
  RunState run;
  setUp(run, kDayWindow, INT32_MAX, INT32_MIN);
  Moment t0 = localMoment(22, 8, 0, 0);
  EXPECT_EQ(run.periodStart, t0 - static_cast<uint32_t>(INT32_MAX) * 86400u + 86400u);
  EXPECT_EQ(run.lookbackStart, run.periodStart - 86400u);
  EXPECT_EQ(run.periodEnd,
            localMoment(22, 20, 0, 0) - static_cast<uint32_t>(INT32_MIN) * 86400u);
  setUp(run, kNightWindow, -1, -3);
  EXPECT_EQ(run.periodStart, localMoment(23, 22, 0, 0));
  EXPECT_EQ(run.periodEnd, localMoment(25, 6, 0, 0));
}

TEST(LogSelect, PeriodBoundsAreInclusiveOnTheStart) {
  for (const char* zone : kZones) {
    SCOPED_TRACE(zone);
    ZoneScope scope(zone);
    RunState run;
    setUp(run, kWholeDay, 1, 0);
    struct Case {
      Moment time;
      uint32_t duration;
      bool selected;
    } cases[] = {
        {run.periodEnd, 0, true},
        {run.periodEnd, 10800, true},  // the end of an event is never compared
        {run.periodEnd + 1, 0, false},
        {run.periodStart, 5, true},
        {run.periodStart - 1, 3600, false},
        {run.lookbackStart - 1, 86400 * 3, false},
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
      RunState run;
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
    static bool select(const RunState& run, Moment& time, uint32_t& duration) {
      if (time < run.lookbackStart) return false;
      const WorkWindow& w = run.workWindow;
      if (w.wholeDay != 1) {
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
      return run.periodStart <= time && time <= run.periodEnd;
    }
  };
  for (const char* zone : {"Europe/Berlin", "America/St_Johns", "Australia/Lord_Howe"}) {
    ZoneScope scope(zone);
    for (const Window window : {kDayWindow, kNightWindow, kSameHour}) {
      SCOPED_TRACE(std::string(zone) + ", window from " + std::to_string(window.startHour));
      RunState run;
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
  RunState run;
  run.settings.startDay = 1;
  run.settings.endDay = 0;
  run.workWindow = {0, {8, 0, 0}, {20, 0, 0}};
  // 2106-02-07 06:28:15 UTC is the last moment; today is that day.
  computePeriod(run, UINT32_MAX);
  Moment time = UINT32_MAX - 3 * 3600;  // 03:28:15, before the window
  uint32_t duration = 6 * 3600;         // its end wraps past the last moment
  EXPECT_FALSE(selectEvent(run, time, duration));
  run.workWindow = {0, {22, 0, 0}, {4, 0, 0}};
  computePeriod(run, UINT32_MAX);
  time = UINT32_MAX - 3 * 3600;  // 03:28:15, in the morning part
  duration = 6 * 3600;
  ASSERT_TRUE(selectEvent(run, time, duration));
  EXPECT_EQ(duration, 6u * 3600);
}

TEST(LogSelect, ClippedSessionCarriesItsClippedDuration) {
  ZoneScope scope("Europe/Berlin");
  RunState run;
  allocateRunState(run);
  run.timeGrid.slotsPerHour = 2;
  setUp(run, kDayWindow, 1, 0);
  SessionInfo info;
  info.zone = 2;
  info.net = 5020;
  info.node = 10;
  info.duration = 1200;
  selectRecord(run, Incoming, localMoment(22, 7, 50, 0), 1200, &info);
  EXPECT_EQ(info.duration, 600u);
  ASSERT_EQ(run.nodeCount, 1);
  EXPECT_EQ(run.nodeTable[0].inElapsed, 600);
  EXPECT_EQ(run.onlineSeconds, 600);
  releaseRunState(run);
}

namespace {

// Binary records for the reader tests.
void addRecord(std::string& log, Moment time, uint8_t type, uint32_t duration) {
  uint8_t bytes[kHeaderSize + kSessionSize] = {};
  writeU32(bytes, time);
  bytes[4] = type;
  if (type == Incoming || type == Outgoing) {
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
  int status;
  std::string out;
};

// readEventLog over `path` with a period from 1971 to 2081 and no clipping.
ReadResult readLog(RunState& run, const std::string& path,
                   ReadAhead readAhead = ReadAhead::kAuto, const ReadTuning& tuning = {}) {
  allocateRunState(run);
  run.settings.logPath = path;
  run.settings.startDay = 20000;
  run.settings.endDay = -20000;
  run.workWindow = {1, {0, 0, 0}, {23, 59, 59}};
  run.timeGrid = {24, 2};
  testing::internal::CaptureStdout();
  int status = readEventLogAt(run, static_cast<Moment>(std::time(nullptr)), readAhead, tuning);
  std::fflush(stdout);
  return {status, testing::internal::GetCapturedStdout()};
}

// The ways of reading a log that must all count it alike: alone, read
// ahead, and with node threads, in blocks of several sizes (down to blocks
// shorter than a record).
struct ReadWay {
  ReadAhead readAhead;
  ReadTuning tuning;
  const char* name;
};

const ReadWay kReadWays[] = {
    {ReadAhead::kOff, {}, "alone"},
    {ReadAhead::kOn, {}, "read ahead"},
    {ReadAhead::kOn, {7}, "read ahead, blocks of 7"},
    {ReadAhead::kShared, {0, 3}, "shared by 3"},
    {ReadAhead::kShared, {7, 2}, "shared by 2, blocks of 7"},
    {ReadAhead::kShared, {4099, 4}, "shared by 4, blocks of 4099"},
    {ReadAhead::kShared, {64, 1}, "shared by 1, blocks of 64"},
    {ReadAhead::kShared, {0, 6}, "shared by 6"},
    {ReadAhead::kShared, {1500, 5}, "shared by 5, blocks of 1500"},
};

const Moment kNoon = 1797940800;  // 2026-12-22 12:00:00 UTC

}  // namespace

TEST(LogRead, MissingAndEmptyLogs) {
  ZoneScope scope("UTC");
  TempDir dir;
  {
    RunState run;
    ReadResult r = readLog(run, dir.file("absent.log"));
    EXPECT_EQ(r.status, -1);
    EXPECT_EQ(r.out, "\nERROR: Can not open file " + dir.file("absent.log") + "\n");
  }
  {
    writeFile(dir.file("empty.log"), "");
    RunState run;
    ReadResult r = readLog(run, dir.file("empty.log"));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(run.dayCount, 0);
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
    RunState run;
    ReadResult r = readLog(run, dir.file("cut.log"), way.readAhead, way.tuning);
    int32_t expected = 0;
    bool whole = length == 0;
    for (size_t i = 0; i < ends.size(); ++i) {
      if (ends[i] <= length) expected = busy[i];
      whole = whole || ends[i] == length;
    }
    EXPECT_EQ(r.status, whole ? 0 : -1);
    EXPECT_EQ(r.out, whole ? "" : "\nERROR: Log file have invalid format\n");
    EXPECT_EQ(run.busySeconds, expected);
    releaseRunState(run);
  }
}

TEST(LogRead, RecordsStraddlingBlocks) {
  ZoneScope scope("UTC");
  TempDir dir;
  // Record sizes 5, 6, 9 and 61 in turn put record ends at every offset
  // of a block; the log is several blocks long.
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
    RunState run;
    ReadResult r = readLog(run, dir.file("big.log"), way.readAhead, way.tuning);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(run.dialCount, kRounds);
    EXPECT_EQ(run.onlineSeconds, 2 * kRounds);
    EXPECT_EQ(run.busySeconds, 3 * kRounds);
    releaseRunState(run);
  }
}

// A read(2) that fails is the log's damage, never its end: /proc/self/mem
// opens as a regular file whose first page cannot be read.
TEST(LogRead, AReadErrorIsReportedAsDamage) {
  ZoneScope scope("UTC");
  for (const ReadWay& way : kReadWays) {
    SCOPED_TRACE(way.name);
    RunState run;
    ReadResult r = readLog(run, "/proc/self/mem", way.readAhead, way.tuning);
    EXPECT_EQ(r.status, -1);
    EXPECT_EQ(r.out, "\nERROR: Log file have invalid format\n");
    releaseRunState(run);
  }
}

TEST(LogRead, LogWrittenWhileItIsRead) {
  // A writer that delivers the log in small pieces, cutting records in the
  // middle: short reads are not the end of the log.
  ZoneScope scope("UTC");
  TempDir dir;
  std::string fifo = dir.file("live.log");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::string log;
  for (int i = 0; i < 50; ++i) addRecord(log, kNoon + static_cast<Moment>(i), Incoming, 10);
  for (const ReadAhead readAhead : {ReadAhead::kOff, ReadAhead::kOn, ReadAhead::kShared})
  for (const bool cutAtEnd : {false, true}) {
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
    RunState run;
    ReadResult r = readLog(run, fifo, readAhead);
    writer.join();
    EXPECT_EQ(r.status, cutAtEnd ? -1 : 0);
    EXPECT_EQ(r.out, cutAtEnd ? "\nERROR: Log file have invalid format\n" : "");
    EXPECT_EQ(run.onlineSeconds, 500);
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

// A random log of `records` records over about two weeks before today,
// whose sessions come from `nodes` addresses: mostly in order, now and then
// a step back; long events across slots, days and the window's ends. A
// session's traffic is trafficBase plus up to 99,999.
std::string randomLog(uint32_t seed, int records, int nodes, uint32_t trafficBase = 0) {
  std::mt19937 random(seed);
  std::vector<NodeAddress> addresses;
  for (int i = 0; i < nodes; ++i) {
    addresses.push_back(NodeAddress{static_cast<uint16_t>(1 + i % 5), static_cast<uint16_t>(i / 5 % 4000),
                                    static_cast<uint16_t>(i / 20000), static_cast<uint16_t>(i % 3 == 0 ? i % 7 : 0)});
  }
  const uint8_t types[] = {Answer, Dial, Terminal, BBS, External, Incoming, Outgoing,
                           Incoming, Outgoing, Incoming, Mark, ByteMark, 9, Incoming, Outgoing};
  std::string log;
  Moment now = localMoment(8, 0, 0, 0);
  // Steps forward of twice the mean gap, now and then a short one back.
  const uint32_t step = 2 * 15 * 86400 / static_cast<uint32_t>(records);
  int sessions = 0;
  for (int i = 0; i < records; ++i) {
    now += random() % 20 == 0 ? -static_cast<Moment>(random() % step) : random() % step;
    const uint8_t type = types[random() % std::size(types)];
    const uint32_t duration = random() % 10 == 0 ? random() % 100000 : random() % 2000;
    if (type == Incoming || type == Outgoing) {
      // The first sessions meet every address once, so that all of them occur.
      const int node = sessions < nodes ? sessions : static_cast<int>(random() % static_cast<uint32_t>(nodes));
      ++sessions;
      addSession(log, now, type, duration, addresses[static_cast<size_t>(node)],
                 trafficBase + static_cast<uint32_t>(random() % 100000));
    } else {
      addRecord(log, now, type, duration);
    }
  }
  return log;
}

constexpr size_t kLongestRecordSize = kHeaderSize + kSessionSize;

// Reads the log with today 2026-12-22 noon, 15 days back.
ReadResult countLog(RunState& run, const std::string& path, const ReadWay& way, Window window,
                    int32_t crash) {
  allocateRunState(run);
  run.settings.logPath = path;
  run.settings.crashSeconds = crash;
  run.timeGrid = {24, 3};
  run.settings.startDay = 15;
  run.settings.endDay = 0;
  run.workWindow.wholeDay = window.wholeDay ? 1 : 0;
  run.workWindow.start = {static_cast<uint8_t>(window.startHour), static_cast<uint8_t>(window.startMinute), 0};
  run.workWindow.end = {static_cast<uint8_t>(window.endHour), static_cast<uint8_t>(window.endMinute),
                        static_cast<uint8_t>(window.wholeDay ? 59 : 0)};
  testing::internal::CaptureStdout();
  int status = readEventLogAt(run, nowMoment(), way.readAhead, way.tuning);
  std::fflush(stdout);
  return {status, testing::internal::GetCapturedStdout()};
}

void expectSameCounts(const RunState& a, const RunState& b) {
  ASSERT_EQ(a.nodeCount, b.nodeCount);
  for (int32_t i = 0; i < a.nodeCount; ++i) {
    SCOPED_TRACE("node " + std::to_string(i));
    const NodeStats& x = a.nodeTable[static_cast<size_t>(i)];
    const NodeStats& y = b.nodeTable[static_cast<size_t>(i)];
    ASSERT_TRUE(x.zone == y.zone && x.net == y.net && x.node == y.node && x.point == y.point);
    for (const NodeCounter& counter : kNodeCounters) {
      ASSERT_EQ(x.*counter.field, y.*counter.field) << counter.name;
    }
    ASSERT_TRUE(x.lastEnd == y.lastEnd && x.key == y.key);
    ASSERT_TRUE(x.line && y.line);
    ASSERT_EQ(*x.line, *y.line);
    ASSERT_EQ(nodeIndexFind(b.nodeIndex, b.nodeTable,
                            NodeAddress{static_cast<uint16_t>(y.zone), static_cast<uint16_t>(y.net),
                                        static_cast<uint16_t>(y.node), static_cast<uint16_t>(y.point)}),
              i);
  }
  EXPECT_EQ(a.busySlotSeconds, b.busySlotSeconds);
  ASSERT_EQ(a.badLine == nullptr, b.badLine == nullptr);
  if (a.badLine) {
    EXPECT_EQ(*a.badLine, *b.badLine);
    EXPECT_EQ(*a.badCounts, *b.badCounts);
  }
  EXPECT_EQ(a.answerCount, b.answerCount);
  EXPECT_EQ(a.dialCount, b.dialCount);
  EXPECT_EQ(a.busySeconds, b.busySeconds);
  EXPECT_EQ(a.onlineSeconds, b.onlineSeconds);
  EXPECT_EQ(a.dayCount, b.dayCount);
  EXPECT_EQ(a.dayAnchor, b.dayAnchor);
  EXPECT_EQ(a.pendingAnswer, b.pendingAnswer);
}

}  // namespace

// Counting with node threads must leave exactly the run that counting
// alone leaves, and print the same: with few nodes, and with more nodes
// than the table holds (the refused lookups each print their message),
// some or far more, so that one share alone may fill the table; and with
// sessions of about 4e9 bytes, whose sums pass 2^32 in every node and are
// exact in every way.
TEST(LogRead, SharedCountingMatchesCountingAlone) {
  ZoneScope scope("Europe/Berlin");
  TempDir dir;
  struct Case {
    const char* name;
    int records, nodes;
    uint32_t trafficBase;
  };
  const Case cases[] = {{"few nodes", 40000, 60, 0},
                        {"more nodes than the table holds", 60000, 17000, 0},
                        {"far more nodes than the table holds", 70000, 25000, 0},
                        {"traffic past 2^32", 40000, 60, 3900000000u}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.file("random.log");
    writeFile(path, randomLog(20261222, c.records, c.nodes, c.trafficBase));
    for (const Window window : {kWholeDay, kDayWindow, kNightWindow}) {
      for (const int32_t crash : {300, -1}) {
        SCOPED_TRACE("window from " + std::to_string(window.startHour) + ", crash " + std::to_string(crash));
        RunState alone;
        const ReadResult expected = countLog(alone, path, kReadWays[0], window, crash);
        ASSERT_EQ(expected.status, 0);
        if (c.nodes > kNodeLimit && window.wholeDay) {
          ASSERT_EQ(alone.nodeCount, kNodeLimit);
          ASSERT_NE(expected.out, "");
        }
        if (c.trafficBase != 0) {
          // Each node's sessions sum past 2^32 in every traffic counter
          // that takes the session's sentMail.
          for (int32_t i = 0; i < alone.nodeCount; ++i) {
            const NodeStats& node = alone.nodeTable[static_cast<size_t>(i)];
            ASSERT_GT(node.sentMail, uint64_t{1} << 32) << "node " << i;
            ASSERT_EQ(node.sentMail, node.inMail + node.outMail) << "node " << i;
          }
        }
        for (const ReadWay& way : kReadWays) {
          if (&way == &kReadWays[0]) continue;  // alone: the reference itself
          // Blocks shorter than a record take long over a log this size;
          // the tests above read them.
          if (way.tuning.blockSize != 0 && way.tuning.blockSize < kLongestRecordSize) continue;
          SCOPED_TRACE(way.name);
          RunState run;
          const ReadResult got = countLog(run, path, way, window, crash);
          EXPECT_EQ(got.status, expected.status);
          EXPECT_EQ(got.out, expected.out);
          expectSameCounts(alone, run);
          releaseRunState(run);
        }
        releaseRunState(alone);
      }
    }
  }
}

// The events without a node go by turns to every share but the one whose
// list was the longest in the block before: with a station whose uplink
// has most of the sessions, its share gets none of them.
TEST(LogRead, TurnsLeaveOutTheShareWithTheLongestList) {
  struct Case {
    int shares;
    std::vector<uint32_t> listed;
    std::vector<int> turns;
  };
  const Case cases[] = {
      {1, {5}, {0}},
      {2, {7, 3}, {1}},
      {3, {0, 0, 0}, {0, 1, 2}},     // before the first block
      {3, {10, 40, 20}, {0, 2}},
      {3, {40, 40, 20}, {1, 2}},     // of two longest, the first is left out
      {4, {9, 9, 9, 9}, {0, 1, 2, 3}},
      {6, {1, 2, 3, 4, 5, 60}, {0, 1, 2, 3, 4}},
  };
  for (const Case& c : cases) {
    ShareLists lists;
    lists.shares = c.shares;
    lists.turn = 3;
    planTurns(lists, c.listed.data());
    EXPECT_EQ(std::vector<int>(lists.turns, lists.turns + lists.turnCount), c.turns)
        << c.shares << " shares";
    EXPECT_EQ(lists.turn, 0);
  }
}
