// The krel binary on composed logs under a fixed clock and zone: damaged,
// missing and empty logs, and which events the period selects.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string>

#include "log/read_plan.h"
#include "support/test_support.h"

namespace {

struct Station : StationFiles {
  explicit Station(const std::string& worktime, const std::string& days = "STARTDAY 1\nENDDAY 0\n")
      : StationFiles(days + "WORKTIME " + worktime + "\n") {
    writeFile(templ, "Sessions #TotalIns#\n");
  }
};

const char* const kNow = "2026-12-22 12:00:00";

}  // namespace

TEST(LogE2e, DamagedLogPrintsTheMessageAndWritesNoReport) {
  const struct {
    const char* cut;
    const char* damage;
  } cases[] = {{"hex 01 02 03 04", "a cut header (4 bytes)"},
               {"hex 8e ce 28 6b 05 02 00 9c 13", "a cut payload (9 bytes)"}};
  for (const auto& [cut, damage] : cases) {
    SCOPED_TRACE(cut);
    Station station("CM");
    composeLog("2026-12-22 10:00:00 Incoming 600 2:5020/10 1 2 3 4 5 6\n" + std::string(cut) +
                   "\n",
               station.log, "Europe/Berlin");
    writeFile(station.report, "last week's report");
    CommandResult r = runKrel({station.config}, kNow, "Europe/Berlin");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, std::string(kBanner) + "\nERROR: Log file have invalid format\n");
    // The whole session record before the cut takes 61 bytes.
    EXPECT_EQ(r.err, "krel: LOGFILE " + station.log + " is damaged at byte 61: " + damage + "\n");
    EXPECT_EQ(readFile(station.report), "last week's report");
  }
}

TEST(LogE2e, MissingEmptyAndSessionlessLogsWriteNoReport) {
  {
    Station station("08:00-20:00");
    CommandResult r = runKrel({station.config}, kNow, "Europe/Berlin");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, std::string(kBanner) + "\nERROR: Can not open file " + station.log + "\n");
    EXPECT_FALSE(fileExists(station.report));
  }
  for (const char* text : {"",
                           "2026-12-22 09:00:00 Answer 30\n"
                           "2026-12-22 09:10:00 Dial 40\n"
                           "2026-12-22 09:20:00 Terminal 600\n"
                           "2026-12-22 09:40:00 code=200 60\n"
                           "2026-12-22 09:50:00 Mark\n"
                           "2026-12-22 09:51:00 ByteMark byte=5\n"}) {
    Station station("08:00-20:00");
    composeLog(text, station.log, "Europe/Berlin");
    CommandResult r = runKrel({station.config}, kNow, "Europe/Berlin");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, kBanner);
    // Events without sessions still lie in the period.
    EXPECT_EQ(r.err, *text != '\0' ? ""
                                    : "krel: no event of " + station.log +
                                          " lies between 2026-12-22 08:00 and 2026-12-22 20:00\n");
    EXPECT_FALSE(fileExists(station.report));
  }
}

TEST(LogE2e, OnlySessionsInThePeriodMakeAReport) {
  // One session per run; a report appears exactly when it is selected.
  struct Case {
    const char* worktime;
    const char* session;  // local start and duration
    bool selected;
  } cases[] = {
      {"CM", "2026-12-22 00:00:00 Incoming 60", true},
      {"CM", "2026-12-21 23:59:59 Incoming 60", false},
      {"CM", "2026-12-22 23:59:59 Outgoing 60", true},
      {"CM", "2026-12-23 00:00:00 Incoming 60", false},
      {"08:00-20:00", "2026-12-22 07:50:00 Incoming 1200", true},
      {"08:00-20:00", "2026-12-22 07:50:00 Incoming 599", false},
      {"08:00-20:00", "2026-12-22 20:00:00 Incoming 0", true},
      {"08:00-20:00", "2026-12-22 20:00:01 Incoming 60", false},
      {"22:00-06:00", "2026-12-21 21:50:00 Outgoing 1200", true},
      {"22:00-06:00", "2026-12-22 06:00:00 Outgoing 60", true},
      {"22:00-06:00", "2026-12-22 07:00:00 Outgoing 3600", false},
  };
  for (const char* zone : {"Europe/Berlin", "Australia/Sydney", "America/New_York"}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(zone) + " " + c.worktime + " " + c.session);
      Station station(c.worktime);
      composeLog(std::string(c.session) + " 2:5020/10.0 1 2 3 4 5 6\n", station.log, zone);
      CommandResult r = runKrel({station.config}, kNow, zone);
      EXPECT_EQ(r.status, 0);
      EXPECT_EQ(r.out, kBanner);
      EXPECT_EQ(fileExists(station.report), c.selected);
    }
  }
}

// A log large enough to be read in pieces (on a machine with two idle
// processors or more) gives the report that the same log read through a
// pipe, by one thread, gives.
TEST(LogE2e, ALargeLogReportsAsWhenReadThroughAPipe) {
  StationFiles station("STARTDAY 30\nENDDAY 0\nWORKTIME 08:00-20:00\nCRASH 300\n");
  writeFile(station.templ, readFile(sourceDir() + "/examples/report.tpl"));
  CommandResult synth = runCommand({krelLogBinary(), "synth", "--records", "200000", "--nodes",
                                    "3000", "--days", "30", "--end",
                                    std::to_string(utc(2026, 12, 22, 10, 0)), "--seed", "5",
                                    station.log});
  ASSERT_EQ(synth.status, 0) << synth.out;
  const std::string log = readFile(station.log);
  ASSERT_GE(log.size(), kPiecesFromBytes);

  CommandResult fromFile = runKrel({station.config}, kNow, "Europe/Berlin");
  const std::string fileReport = readFile(station.report);

  const std::string pipe = station.dir.file("pipe.log");
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  const std::string pipeConfig = station.dir.file("pipe.cfg");
  writeFile(pipeConfig, "LOGFILE " + pipe + "\nSTATFILE " + station.dir.file("pipe.txt") +
                            "\nTEMPLATE " + station.templ +
                            "\nSTARTDAY 30\nENDDAY 0\nWORKTIME 08:00-20:00\nCRASH 300\n");
  // The writer never waits for a reader; should krel end before it has
  // read everything, the rest is drained, so the writer never blocks for
  // ever.
  FifoWriter writer = startFifoWriter(pipe, log, /*waitForReader=*/false);
  CommandResult fromPipe = runKrel({pipeConfig}, kNow, "Europe/Berlin");
  EXPECT_TRUE(finishFifoWriter(writer));

  EXPECT_EQ(fromFile.status, 0);
  EXPECT_EQ(fromFile.out, kBanner);
  EXPECT_EQ(fromPipe.out, fromFile.out);
  EXPECT_EQ(fromPipe.status, fromFile.status);
  // A line per node.
  ASSERT_GT(std::count(fileReport.begin(), fileReport.end(), '\n'), 3000) << fileReport.substr(0, 2000);
  EXPECT_EQ(readFile(station.dir.file("pipe.txt")), fileReport);
}
