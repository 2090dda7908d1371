// krel-log synth writes a log a station could have written: one line, so no
// two events that hold it overlap, records in time order and spread within
// the span at any density it takes; and krel's report of it keeps the
// line's busy time within the period.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "log/log_format.h"
#include "support/test_support.h"

namespace {

using namespace event;  // the record types, unqualified in the cases below

using namespace session_payload;  // the offsets inside a session's payload

constexpr unsigned kEnd = 1797940800;  // 2026-12-22 12:00:00 UTC

struct Record {
  uint32_t time;
  uint8_t type;
  uint32_t duration;  // 0 for the marks
};

std::vector<Record> recordsOf(const std::string& log) {
  std::vector<Record> records;
  const auto* p = reinterpret_cast<const uint8_t*>(log.data());
  size_t at = 0;
  while (at + kHeaderSize <= log.size()) {
    Record r{readU32(p + at), p[at + 4], 0};
    const size_t payload = payloadSize(r.type);
    if (at + kHeaderSize + payload > log.size()) break;
    const uint8_t* body = p + at + kHeaderSize;
    if (isSession(r.type)) {
      r.duration = readU32(body + kDuration);
    } else if (payload == kDurationSize) {
      r.duration = readU32(body);
    }
    records.push_back(r);
    at += kHeaderSize + payload;
  }
  EXPECT_EQ(at, log.size()) << "the log ends in a cut record";
  return records;
}

std::string synth(const TempDir& dir, const std::string& records, const std::string& days,
                  const std::string& seed, const std::string& nodes = "50") {
  const std::string log = dir.file("synth-" + records + "-" + days + "-" + seed + ".log");
  CommandResult r =
      runCommand({krelLogBinary(), "synth", "--records", records, "--days", days, "--nodes",
                  nodes, "--end", std::to_string(kEnd), "--seed", seed, log});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  return readFile(log);
}

// From a sparse month to a day crowded far beyond what a line can carry.
TEST(Synth, EventsFollowEachOtherOnTheOneLine) {
  struct Case {
    const char* records;
    const char* days;
    const char* seed;
  };
  const Case cases[] = {
      {"300", "30", "1"},     {"2500", "7", "1"},  {"20000", "14", "1"},
      {"20000", "14", "7"},   {"100000", "7", "2"}, {"200000", "1", "3"},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.records) + " records over " + c.days + " days, seed " + c.seed);
    const std::vector<Record> records = recordsOf(synth(dir, c.records, c.days, c.seed));
    ASSERT_EQ(records.size(), std::stoul(c.records));
    const uint64_t start = kEnd - std::stoul(c.days) * 86400ull;
    uint64_t lineFree = start;  // when the last event that held the line ended
    uint64_t busy = 0;
    uint32_t last = 0;
    size_t overlaps = 0;
    for (const Record& r : records) {
      EXPECT_GE(r.time, last) << "records out of time order";
      EXPECT_GE(r.time, start);
      EXPECT_LE(r.time + uint64_t{r.duration}, kEnd);
      last = r.time;
      if (r.type == Mark || r.type == ByteMark) continue;
      if (r.time < lineFree) ++overlaps;
      lineFree = r.time + uint64_t{r.duration};
      busy += r.duration;
    }
    EXPECT_EQ(overlaps, 0u);
    EXPECT_LE(busy, kEnd - start);
  }
}

// However dense, the records spread over the span: none of its seconds (the
// last one least of all) holds more than 1 % of them. Once 65 % of the
// records of the densest case here sat on the span's last second.
TEST(Synth, NoSecondHoldsMoreThanOnePercentOfTheRecords) {
  struct Case {
    const char* records;
    const char* days;
    const char* nodes;
  };
  const Case cases[] = {
      {"2000000", "8", "16000"}, {"1000000", "8", "16000"}, {"200000", "1", "50"},
      {"400000", "8", "16000"},  {"1000000", "365", "10"},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.records) + " records over " + c.days + " days, " + c.nodes +
                 " nodes");
    const std::vector<Record> records = recordsOf(synth(dir, c.records, c.days, "1", c.nodes));
    ASSERT_EQ(records.size(), std::stoul(c.records));
    // In time order (checked above), so each second's records are a run.
    size_t most = 0;
    uint32_t at = 0;
    for (size_t i = 0, run = 0; i < records.size(); ++i) {
      run = i != 0 && records[i].time == records[i - 1].time ? run + 1 : 1;
      if (run > most) {
        most = run;
        at = records[i].time;
      }
    }
    EXPECT_LE(most, records.size() / 100) << "second " << at << " of the span ending " << kEnd;
    std::remove(dir.file("synth-" + std::string(c.records) + "-" + c.days + "-1.log").c_str());
  }
}

// A density beyond kMostASecond records a second is refused before OUT is
// made: its times could not be told apart in the log's steps.
TEST(Synth, RefusesMoreThan256RecordsASecond) {
  struct Case {
    std::vector<std::string> options;
    std::string message;
  };
  const Case cases[] = {
      {{"--end=0", "--records=1"}, "1 records in a span of 0 seconds"},
      {{"--end=39", "--records=10000"}, "10000 records in a span of 39 seconds"},
      {{"--end=1797940800", "--days=1", "--records=22118401"},
       "22118401 records in a span of 86400 seconds"},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    std::vector<std::string> argv = {krelLogBinary(), "synth"};
    argv.insert(argv.end(), c.options.begin(), c.options.end());
    argv.push_back(dir.file("out.log"));
    CommandResult r = runCommand(argv);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "krel-log synth: " + c.message +
                         " are more than 256 a second; give fewer --records, more --days or a "
                         "later --end\nTry 'krel-log synth --help' for more information.\n");
    EXPECT_FALSE(fileExists(dir.file("out.log")));
  }
  // Up to 256 a second are written.
  CommandResult r =
      runCommand({krelLogBinary(), "synth", "--end=39", "--records=9984", dir.file("out.log")});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(recordsOf(readFile(dir.file("out.log"))).size(), 9984u);
}

// The fortnight: a line once busy for 373 of its 336 hours.
TEST(Synth, AFortnightsReportKeepsTheLineWithinThePeriod) {
  StationFiles station("STARTDAY 15\nENDDAY 0\nWORKTIME CM\n");
  TempDir dir;
  writeFile(station.log, synth(dir, "20000", "14", "1"));
  writeFile(station.templ, "#TotalBusy# #TotalOnline# #TotalAnswers# #TotalIns#\n");
  CommandResult r = runKrel({station.config});
  ASSERT_EQ(r.status, 0);
  ASSERT_EQ(r.out, kBanner);
  unsigned long busy = 0, online = 0, answers = 0, ins = 0;
  ASSERT_EQ(std::sscanf(readFile(station.report).c_str(), "%lu %lu %lu %lu", &busy, &online,
                        &answers, &ins),
            4);
  EXPECT_LE(busy, 14ul * 86400);
  EXPECT_LE(online, busy);
  // A busy station still: most of a fortnight's records are sessions.
  EXPECT_GT(online, 14ul * 86400 / 5);
  EXPECT_GT(ins, 5000ul);
  EXPECT_GT(answers, 1000ul);
}

// The same options with a fixed --end give the same bytes, these: the
// size and FNV-1a digest of the log as synth has always written it, so
// that a change to the draws or to the records' encoding shows.
TEST(Synth, AFixedSeedWritesTheSameLog) {
  TempDir dir;
  const std::string log = dir.file("seed4.log");
  CommandResult r = runCommand({krelLogBinary(), "synth", "--records", "20000", "--nodes", "300",
                                "--days", "7", "--end", std::to_string(kEnd), "--seed", "4", log});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const std::string bytes = readFile(log);
  uint64_t digest = 0xcbf29ce484222325ull;
  for (const char c : bytes) digest = (digest ^ static_cast<uint8_t>(c)) * 0x100000001b3ull;
  EXPECT_EQ(bytes.size(), 932378u);
  EXPECT_EQ(digest, 0xa3657583716c1683ull);
}

}  // namespace
