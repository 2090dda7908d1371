// The krel binary writing whole reports: the shipped example template on a
// composed week of log, compared byte for byte with a report checked by
// reading it; the period and clipping as the report shows them; and what a
// failing template leaves behind.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace {

const char* const kNow = "2026-12-22 12:00:00";

struct Station : StationFiles {
  Station(const std::string& settings, const std::string& templateText)
      : StationFiles(settings) {
    writeFile(templ, templateText);
  }
};

std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

}  // namespace

TEST(ReportE2e, ExampleTemplateOnAWeekOfLogMatchesTheCheckedReport) {
  TempDir dir;
  const std::string fixtures = sourceDir() + "/tests/fixtures/";
  std::string log = dir.file("week.log");
  std::string report = dir.file("week.report");
  composeLog(readFile(fixtures + "week.log.txt"), log, "Europe/Berlin");
  std::string config = replaceAll(readFile(fixtures + "week.cfg"), "@SOURCE@", sourceDir());
  writeFile(dir.file("week.cfg"), "LOGFILE " + log + "\nSTATFILE " + report + "\n" + config);

  CommandResult r = runKrel({dir.file("week.cfg")}, kNow, "Europe/Berlin");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, kBanner);
  EXPECT_EQ(r.err, "");
  std::string expected = readFile(fixtures + "week.report.expected");
  ASSERT_FALSE(expected.empty());
  EXPECT_TRUE(readFile(report) == expected)
      << "report differs from tests/fixtures/week.report.expected; compare with\n"
      << "  cmp " << report << " " << fixtures << "week.report.expected";
}

// Period bounds and clipping, as the report prints them: the dates and times
// of the period, the sessions selected and their clipped seconds.
TEST(ReportE2e, PeriodAndClippingThroughTheDriver) {
  struct Case {
    const char* settings;
    const char* log;
    const char* report;
  };
  const Case cases[] = {
      // 08:00-20:00, today only: 07:50-08:10 and 19:50-20:10 keep 600 s each,
      // 20:00:01 is outside, a zero-length session at 20:00:00 is in.
      {"STARTDAY 1\nENDDAY 0\nWORKTIME 08:00-20:00\n",
       "2026-12-22 07:50:00 Incoming 1200 2:5020/1\n"
       "2026-12-22 19:50:00 Incoming 1200 2:5020/1\n"
       "2026-12-22 20:00:01 Incoming 60 2:5020/1\n"
       "2026-12-22 20:00:00 Incoming 0 2:5020/1\n",
       "22 Dec 2026 08:00|22 Dec 2026 20:00|3|1200\n"},
      // 22:00-06:00: yesterday 22:00 to today 06:00; 05:50-06:20 is cut to
      // 600 s, 21:50-22:10 starts at 22:00 with 600 s, 07:00-08:00 is out.
      {"STARTDAY 1\nENDDAY 0\nWORKTIME 22:00-06:00\n",
       "2026-12-21 21:50:00 Incoming 1200 2:5020/1\n"
       "2026-12-22 05:50:00 Incoming 1800 2:5020/1\n"
       "2026-12-22 07:00:00 Incoming 3600 2:5020/1\n",
       "21 Dec 2026 22:00|22 Dec 2026 06:00|2|1200\n"},
      // The whole day does not clip: 23:59 plus three hours stays whole.
      {"STARTDAY 2\nENDDAY 1\nWORKTIME CM\n",
       "2026-12-21 23:59:00 Incoming 10800 2:5020/1\n",
       "21 Dec 2026 00:00|21 Dec 2026 23:59|1|10800\n"},
      // An event at exactly the period's end is in, one second later is out.
      {"STARTDAY 1\nENDDAY 0\nWORKTIME 08:00-20:00\n",
       "2026-12-22 20:00:00 Outgoing 0 2:5020/1\n"
       "2026-12-22 20:00:01 Outgoing 0 2:5020/2\n",
       "22 Dec 2026 08:00|22 Dec 2026 20:00|0|0\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.settings);
    Station station(c.settings, "#StartDate# #StartTime#|#EndDate# #EndTime#|#TotalIns#|"
                                "#TotalInElapsed#\n");
    composeLog(c.log, station.log, "Europe/Berlin");
    CommandResult r = runKrel({station.config}, kNow, "Europe/Berlin");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, kBanner);
    EXPECT_EQ(readFile(station.report), c.report);
  }
}

namespace {

// The line of a node over a whole day of 2 slots an hour: its address cell,
// then every slot blank but for `cells` (column -> byte), with the hour
// ticks in the blank hour columns.
std::string wholeDayNodeLine(const std::string& address, const std::map<int, char>& cells) {
  std::string line = address + std::string(16 - address.size(), ' ');
  for (int column = 0; column < 48; ++column) {
    const auto it = cells.find(column);
    line += it != cells.end() ? it->second : column % 2 == 0 ? '\xB3' : ' ';
  }
  return line + "\n";
}

// #BusyGraph,1234567# over a whole day of 2 slots an hour where only
// incoming sessions were counted, with their percentage in each column.
std::string wholeDayIncomingGraph(const std::vector<int>& percents) {
  const std::string border = " " + std::string(14, '\xC4') + "\xB4";
  const std::string heads[11] = {border, "  Legend:      \xB3", border,
                                 " 1 External    \xB3", " 2 Terminal    \xB3",
                                 " 3 BBS         \xC3", " 4 Answer      \xB3",
                                 " 5 Dial        \xB3", " 6 Incoming    \xB3",
                                 " 7 Outgoing    \xB3", border};
  std::string graph;
  for (int row = 0; row <= 10; ++row) {
    graph += heads[row];
    for (int percent : percents) graph += percent >= 96 - 9 * row ? '6' : row == 5 ? '\xC4' : ' ';
    graph += "\n";
  }
  return graph;
}

}  // namespace

// One session each, under the zone and clock of its day: the pieces its
// node line and the busy series show.
TEST(ReportE2e, SlotPiecesOfASessionInTheNodeLineAndTheBusyGraph) {
  std::vector<int> repeated(48, 0);
  repeated[4] = 75 * 2 / 36;
  repeated[5] = 253 * 2 / 36;
  std::vector<int> roundTheClock(48, 100);
  roundTheClock[21] = 47357519;  // 2,999,919,000 seconds, wrapped at 32 bits
  roundTheClock[22] = roundTheClock[23] = 0;
  struct Case {
    const char* name;
    const char* zone;
    const char* now;
    const char* log;
    std::string report;
  };
  const Case cases[] = {
      // 02:28:45 to 02:34:13 CEST, in the hour repeated that night: 75 s in
      // the slot that began at 02:00 CEST, 253 s in the next.
      {"across a slot boundary in the repeated hour", "Europe/Berlin", "2026-10-25 12:00:00",
       "2026-10-25 02:28:45 +0200 Incoming 328 1:598/704.0 0 0 0 0 0 0\n",
       wholeDayNodeLine("1:598/704.0", {{4, '\xDE'}, {5, '\xDD'}}) +
           wholeDayIncomingGraph(repeated)},
      // Slot by slot round the clock to 10:30 the next day, where the
      // rest, 2,999,919,000 seconds, is negative as a signed number and
      // gives a half block.
      {"a last piece of 2^31 seconds or more", "UTC", "2026-06-10 18:00:00",
       "2026-06-10 12:00:00 +0000 Incoming 3000000000 2:5020/1.0 0 0 0 0 0 0\n",
       wholeDayNodeLine("2:5020/1.0", [] {
         std::map<int, char> cells;
         for (int column = 0; column < 48; ++column) {
           if (column != 22 && column != 23) cells[column] = '\xDB';
         }
         cells[21] = '\xDD';
         return cells;
       }()) + wholeDayIncomingGraph(roundTheClock)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Station station("STARTDAY 1\nENDDAY 0\nWORKTIME CM\n",
                    "#NodeCycle,*:*/*.*##NodeGraph#\n#BusyGraph,1234567#\n");
    composeLog(c.log, station.log, c.zone);
    CommandResult r = runKrel({station.config}, c.now, c.zone);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, kBanner);
    EXPECT_EQ(readFile(station.report), c.report);
  }
}

TEST(ReportE2e, StartDayEqualToEndDayWritesNoReport) {
  Station station("STARTDAY 0\nENDDAY 0\nWORKTIME CM\n", "#TotalIns#\n");
  composeLog("2026-12-22 10:00:00 Incoming 60 2:5020/1\n", station.log, "UTC");
  CommandResult r = runKrel({station.config}, kNow, "UTC");
  EXPECT_EQ(r.out, kBanner);
  EXPECT_FALSE(fileExists(station.report));
}

TEST(ReportE2e, AFailingTemplateLineLeavesTheLinesBeforeIt) {
  Station station("STARTDAY 1\nENDDAY 0\nWORKTIME CM\n",
                  "one\ntwo\nthree\nfour\nfive\nsix\nseven #TotalIns# #12ab# eight\nnine\n");
  composeLog("2026-12-22 10:00:00 Incoming 60 2:5020/1\n", station.log, "UTC");
  CommandResult r = runKrel({station.config}, kNow, "UTC");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, std::string(kBanner) + "\nERROR: Invalid keyword '12ab' in template at line 7\n");
  EXPECT_EQ(readFile(station.report), "one\ntwo\nthree\nfour\nfive\nsix\nseven 1 ");
}

TEST(ReportE2e, TemplateAndReportOpenFailures) {
  {
    Station station("STARTDAY 1\nENDDAY 0\nWORKTIME CM\n", "");
    composeLog("2026-12-22 10:00:00 Incoming 60 2:5020/1\n", station.log, "UTC");
    std::remove(station.templ.c_str());
    writeFile(station.report, "the old report");
    CommandResult r = runKrel({station.config}, kNow, "UTC");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, std::string(kBanner) + "\nERROR: Can not open template file " +
                         station.templ + "\n");
    EXPECT_EQ(readFile(station.report), "the old report");
  }
  {
    Station station("STARTDAY 1\nENDDAY 0\nWORKTIME CM\n", "");
    composeLog("2026-12-22 10:00:00 Incoming 60 2:5020/1\n", station.log, "UTC");
    writeFile(station.report, "the old report");
    CommandResult r = runKrel({station.config}, kNow, "UTC");
    EXPECT_EQ(r.out, kBanner);
    EXPECT_TRUE(fileExists(station.report));
    EXPECT_EQ(readFile(station.report), "");
  }
  {
    Station station("STARTDAY 1\nENDDAY 0\nWORKTIME CM\n", "#TotalIns#\n");
    composeLog("2026-12-22 10:00:00 Incoming 60 2:5020/1\n", station.log, "UTC");
    std::string missing = station.dir.file("no/such/folder/stat.txt");
    writeFile(station.config, replaceAll(readFile(station.config), station.report, missing));
    CommandResult r = runKrel({station.config}, kNow, "UTC");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, std::string(kBanner) + "\nERROR: Can not open statfile " + missing + "\n");
  }
}

TEST(ReportE2e, AReportOnAFullDiskIsNotSilent) {
  // About 1,200 bytes of report against a file-size limit of one block
  // (512 or 1,024 bytes by the shell), with SIGXFSZ ignored: the writes past the limit fail as on a
  // full disk. (libfaketime itself needs a little room.)
  const std::string filler = std::string(300, 'x') + "\n";
  Station station("STARTDAY 1\nENDDAY 0\nWORKTIME CM\n",
                  filler + filler + filler + filler + "#TotalIns#\n");
  composeLog("2026-12-22 10:00:00 Incoming 60 2:5020/1\n", station.log, "UTC");
  writeFile(station.report, "yesterday's report\n");
  CommandResult r = runUnderFaketime({kNow},
                                     {"/bin/sh", "-c",
                                      "trap '' XFSZ; ulimit -f 1; exec \"$0\" \"$1\"",
                                      krelBinary(), station.config},
                                     {"TZ=UTC"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, std::string(kBanner) + "\nERROR: Can not write statfile " + station.report +
                       "\n");
  // The report that could not be written whole is not put in place.
  EXPECT_EQ(readFile(station.report), "yesterday's report\n");
  EXPECT_EQ(folderSnapshot(station.dir.path()).size(), 5u);  // no temporary left
}

// A template in UTF-8 (its characters beyond ASCII whole and valid over what
// the run read, a character cut by the 1023-byte limit included) gets one
// warning on standard error; the report is written as before, its bytes the
// template's, and standard output holds only the banner.
TEST(ReportE2e, AUtf8TemplateIsWarnedAbout) {
  const std::string block = "\xE2\x96\x88";  // U+2588 FULL BLOCK in UTF-8
  struct Case {
    const char* name;
    std::string templ;
    std::string report;
    bool warned;
  };
  const Case cases[] = {
      {"UTF-8 glyphs", "Busy " + block + block + " #TotalIns#\n", "Busy " + block + block + " 1\n",
       true},
      {"ASCII only", "Sessions #TotalIns#\n", "Sessions 1\n", false},
      {"code page 437 glyphs", "Busy \xDB\xDB #TotalIns#\n", "Busy \xDB\xDB 1\n", false},
      {"UTF-8 and one code page 437 byte", block + "\n\xB0\n", block + "\n\xB0\n", false},
      {"a character cut by the line limit", std::string(1022, 'a') + block + "\n",
       std::string(1022, 'a') + "\xE2\n\x96\x88\n", true},
      {"UTF-8 only on a last line without a line feed", "x\n" + block, "x\n", true},
      {"a failing line after UTF-8", block + "\n#Bogus#\n", block + "\n", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Station station("STARTDAY 7\nENDDAY 0\nWORKTIME CM\n", c.templ);
    // The mark on the period's first day: the log holds the whole week.
    composeLog("2026-12-16 00:00:00 Mark\n2026-12-21 10:00:00 Incoming 600 2:5020/10 1 2 3 4 5 6\n",
               station.log);
    CommandResult r = runKrel({station.config}, kNow);
    const std::string failure =
        c.templ.find("#Bogus#") != std::string::npos
            ? "\nERROR: Invalid keyword 'Bogus' in template at line 2\n"
            : "";
    EXPECT_EQ(r.out, kBanner + failure);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(readFile(station.report), c.report);
    const std::string warning =
        "krel: warning: template " + station.templ +
        " is in UTF-8, but the report is written in code page 437 (each character beyond ASCII "
        "becomes 2 to 4 characters); convert it with: iconv -f UTF-8 -t CP437//TRANSLIT " +
        station.templ + " > " + station.templ + ".cp437\n";
    EXPECT_EQ(r.err, c.warned ? warning : "");
  }
}

// The command in the warning is one the shell takes as it is.
TEST(ReportE2e, TheWarningQuotesATemplatePathForTheShell) {
  TempDir dir;
  const std::string templ = dir.file("it's a template");
  writeFile(templ, "\xE2\x96\x88\n");
  composeLog("2026-12-16 00:00:00 Mark\n2026-12-21 10:00:00 Incoming 600 2:5020/10 1 2 3 4 5 6\n",
             dir.file("st.log"));
  writeFile(dir.file("krel.cfg"), "LOGFILE " + dir.file("st.log") + "\nSTATFILE " +
                                      dir.file("st.txt") + "\nTEMPLATE " + templ +
                                      "\nSTARTDAY 7\nENDDAY 0\nWORKTIME CM\n");
  CommandResult r = runKrel({dir.file("krel.cfg")}, kNow);
  EXPECT_EQ(r.out, kBanner);
  const std::string quoted = "'" + dir.path() + "/it'\\''s a template";
  EXPECT_EQ(r.err, "krel: warning: template " + templ +
                       " is in UTF-8, but the report is written in code page 437 (each character "
                       "beyond ASCII becomes 2 to 4 characters); convert it with: iconv -f UTF-8 "
                       "-t CP437//TRANSLIT " + quoted + "' > " + quoted + ".cp437'\n");
}
