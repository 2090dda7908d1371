// Why a run wrote less: every note krel prints on standard error, one row
// each, with the real binary under a fixed clock and zone. A note only adds
// a line: each row holds the standard output, the report and the exit
// status that a run on the same files gave before there were notes, but for
// the device, which was read as an empty log and is now refused as a file
// that cannot be opened.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "support/pack.h"
#include "support/test_support.h"

namespace {

const char* const kNow = "2027-01-04 12:00:00";
const char* const kZone = "Europe/Berlin";
const char* const kOldReport = "last week's report\n";

// The station's week as its log holds it, 28 Dec to 3 Jan: two sessions a
// day, of which one incoming.
std::string weekText(int firstDay, int lastDay) {
  std::string text;
  for (int day = firstDay; day <= lastDay; ++day) {
    char date[32];
    if (day <= 31) {
      std::snprintf(date, sizeof date, "2026-12-%02d", day);
    } else {
      std::snprintf(date, sizeof date, "2027-01-%02d", day - 31);
    }
    text += std::string(date) + " 10:00:00 Incoming 600 2:5020/10 1 2 3 4 5 6\n";
    text += std::string(date) + " 15:00:00 Outgoing 300 2:5020/20 1 2 3 4 5 6\n";
  }
  return text;
}

// How the row makes LOGFILE.
enum class Log { kComposed, kGzip, kRaw, kMissing, kLocked, kFolder, kDevNull };

struct Row {
  const char* name;
  const char* days;  // STARTDAY and ENDDAY lines
  Log log;
  std::string text;  // composed, or the raw bytes
  const char* out;   // standard output after the banner
  const char* report;  // null: the old report stays
  const char* err;   // "@LOG@" stands for LOGFILE's path
};

std::string withLog(const std::string& text, const std::string& log) {
  std::string out = text;
  for (size_t at = out.find("@LOG@"); at != std::string::npos; at = out.find("@LOG@", at)) {
    out.replace(at, 5, log);
    at += log.size();
  }
  return out;
}

}  // namespace

TEST(NotesE2e, EachNoteIsOneLineOnStandardErrorAndChangesNothingElse) {
  const std::string week = weekText(28, 34);
  const Row rows[] = {
      {"a gzip log", "STARTDAY 8\nENDDAY 1\n", Log::kGzip, week,
       "\nERROR: Log file have invalid format\n", nullptr,
       "krel: LOGFILE @LOG@ is compressed with gzip, not an event log; krel-log cat reads it: "
       "krel-log cat @LOG@ > FILE\n"
       "krel: LOGFILE @LOG@ is damaged at byte 124: a cut header (2 bytes)\n"},
      {"the whole week", "STARTDAY 8\nENDDAY 1\n", Log::kComposed, week, "", "Sessions 7\n", ""},
      {"a log rotated on 31 Dec", "STARTDAY 8\nENDDAY 1\n", Log::kComposed, weekText(31, 34), "",
       "Sessions 4\n",
       "krel: LOGFILE @LOG@ begins 2026-12-31 10:00, after the period's start 2026-12-28 00:00: "
       "it holds none of the period's days 2026-12-28 to 2026-12-30\n"},
      {"a log that stops on 1 Jan", "STARTDAY 8\nENDDAY 1\n", Log::kComposed, weekText(28, 32),
       "", "Sessions 5\n",
       "krel: LOGFILE @LOG@ ends 2027-01-01 15:00, before the period's end 2027-01-03 23:59: it "
       "holds none of the period's days 2027-01-02 to 2027-01-03\n"},
      // Its first record is its latest and its last its earliest: the log
      // holds every day, and no note says otherwise.
      {"a log out of order", "STARTDAY 8\nENDDAY 1\n", Log::kComposed,
       weekText(34, 34) + weekText(29, 33) + weekText(28, 28), "", "Sessions 7\n", ""},
      {"reversed days", "STARTDAY 1\nENDDAY 8\n", Log::kComposed, week, "", nullptr,
       "krel: the period is empty: it begins 2027-01-04 00:00, at or after its end 2026-12-27 "
       "23:59 (STARTDAY 1, ENDDAY 8)\n"},
      {"STARTDAY8, read as 0", "STARTDAY8\nENDDAY 0\n", Log::kComposed, week, "", nullptr,
       "krel: the period is empty: it begins 2027-01-05 00:00, at or after its end 2027-01-04 "
       "23:59 (STARTDAY 0, ENDDAY 0)\n"},
      {"no event in the period", "STARTDAY 1\nENDDAY 0\n", Log::kComposed, week, "", nullptr,
       "krel: no event of @LOG@ lies between 2027-01-04 00:00 and 2027-01-04 23:59\n"},
      {"marks alone in the period", "STARTDAY 1\nENDDAY 0\n", Log::kComposed,
       "2027-01-04 09:00:00 Mark\n2027-01-04 09:30:00 ByteMark byte=5\n", "", nullptr, ""},
      {"a missing log", "STARTDAY 8\nENDDAY 1\n", Log::kMissing, "",
       "\nERROR: Can not open file @LOG@\n", nullptr,
       "krel: cannot open LOGFILE @LOG@: No such file or directory\n"},
      {"an unreadable log", "STARTDAY 8\nENDDAY 1\n", Log::kLocked, week,
       "\nERROR: Can not open file @LOG@\n", nullptr,
       "krel: cannot open LOGFILE @LOG@: Permission denied\n"},
      {"a folder", "STARTDAY 8\nENDDAY 1\n", Log::kFolder, "", "\nERROR: Can not open file @LOG@\n",
       nullptr, "krel: cannot open LOGFILE @LOG@: Is a directory\n"},
      {"a device", "STARTDAY 8\nENDDAY 1\n", Log::kDevNull, "",
       "\nERROR: Can not open file @LOG@\n", nullptr,
       "krel: cannot open LOGFILE @LOG@: it is a character device\n"},
      {"a damaged log", "STARTDAY 8\nENDDAY 1\n", Log::kComposed,
       weekText(28, 28) + "hex 8e ce 28 6b 05 02 00 9c 13\n",
       "\nERROR: Log file have invalid format\n", nullptr,
       "krel: LOGFILE @LOG@ is damaged at byte 122: a cut payload (9 bytes)\n"},
      {"not a log", "STARTDAY 8\nENDDAY 1\n", Log::kRaw,
       std::string(40, 'L') + " krel reads the log, not this text\n",
       "\nERROR: Log file have invalid format\n", nullptr,
       "krel: LOGFILE @LOG@ does not look like an event log (record at byte 0 has type code 76; "
       "records of unnamed types: 8 of 8)\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    if (row.log == Log::kLocked && geteuid() == 0) continue;  // root reads a file of mode 000
    StationFiles station(std::string(row.days) + "WORKTIME CM\n");
    writeFile(station.templ, "Sessions #TotalIns#\n");
    writeFile(station.report, kOldReport);
    switch (row.log) {
      case Log::kComposed: composeLog(row.text, station.log, kZone); break;
      case Log::kGzip:
        composeLog(row.text, station.log, kZone);
        writeFile(station.log, gzipOf(readFile(station.log)));
        break;
      case Log::kRaw: writeFile(station.log, row.text); break;
      case Log::kMissing: break;
      case Log::kLocked:
        composeLog(row.text, station.log, kZone);
        ASSERT_EQ(chmod(station.log.c_str(), 0), 0);
        break;
      case Log::kFolder: ASSERT_EQ(mkdir(station.log.c_str(), 0700), 0); break;
      case Log::kDevNull:
        station.log = "/dev/null";
        station.configure(std::string(row.days) + "WORKTIME CM\n");
        break;
    }
    const CommandResult r = runKrel({station.config}, kNow, kZone);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, kBanner + withLog(row.out, station.log));
    EXPECT_EQ(readFile(station.report), row.report != nullptr ? row.report : kOldReport);
    EXPECT_EQ(r.err, withLog(row.err, station.log));
  }
}

// krel-log export keeps a note among the run's messages in the JSON.
TEST(NotesE2e, ANoteReachesExportsMessages) {
  StationFiles station("STARTDAY 8\nENDDAY 1\nWORKTIME CM\n");
  composeLog(weekText(31, 34), station.log, kZone);
  const std::string json = station.dir.file("figures.json");
  const CommandResult exported = runUnderFaketime(
      {"-f", kNow}, {krelLogBinary(), "export", "--output", json, station.config},
      {std::string("TZ=") + kZone});
  ASSERT_EQ(exported.status, 0) << exported.err;
  const std::string note = "krel: LOGFILE " + station.log +
                           " begins 2026-12-31 10:00, after the period's start 2026-12-28 00:00: "
                           "it holds none of the period's days 2026-12-28 to 2026-12-30";
  EXPECT_EQ(exported.err, note + "\n");
  const CommandResult messages = runCommand(
      {"/usr/bin/python3", "-c",
       "import json,sys\nprint('\\n'.join(json.load(open(sys.argv[1]))['messages']))", json});
  ASSERT_EQ(messages.status, 0) << messages.err;
  EXPECT_EQ(messages.out, note + "\n");
}
