// Every file krel and krel-log put in place is on the disk before its name
// is: the temporary is synced, then renamed over the target, then the
// target's folder is synced, so that after a crash the target holds the old
// file or the whole new one. A library preloaded into the real binaries
// (tests/support/sync_trace.cc) records their fsyncs and renames in order.
// The files' contents do not matter here (a template without tags;
// krel-log's files are not looked at), so the programs run on the
// machine's own clock, over a log of the day before.
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace {

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> result;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) result.push_back(line);
  return result;
}

// `path` with its folder made canonical: the trace names files as the
// system sees them (/proc/self/fd), the programs as they were given.
std::string canonical(const std::string& path) {
  return std::filesystem::weakly_canonical(path).string();
}

// The trace with every path in it made canonical.
std::vector<std::string> canonicalTrace(const std::string& text) {
  std::vector<std::string> result;
  for (const std::string& line : lines(text)) {
    std::istringstream words(line);
    std::string call, from, to;
    words >> call >> from >> to;
    result.push_back(call + " " + canonical(from) + (to.empty() ? "" : " " + canonical(to)));
  }
  return result;
}

}  // namespace

TEST(FileSync, EachFileIsSyncedBeforeItsRenameAndItsFolderAfter) {
  struct Case {
    const char* name;
    const char* suffix;  // of the temporary, before its six random characters
    bool replaces;       // the target exists already (and --force is given)
    // The program's arguments, writing `out`, in the station's folder.
    std::vector<std::string> (*argv)(const StationFiles& station, const std::string& out);
  };
  const Case cases[] = {
      {"krel, a new report", ".krel-", false,
       [](const StationFiles& s, const std::string&) {
         return std::vector<std::string>{krelBinary(), s.config};
       }},
      {"krel, last week's report replaced", ".krel-", true,
       [](const StationFiles& s, const std::string&) {
         return std::vector<std::string>{krelBinary(), s.config};
       }},
      {"krel-log compose", ".", false,
       [](const StationFiles& s, const std::string& out) {
         return std::vector<std::string>{krelLogBinary(), "compose", s.log + ".txt", out};
       }},
      {"krel-log synth --force", ".", true,
       [](const StationFiles&, const std::string& out) {
         return std::vector<std::string>{krelLogBinary(), "synth",      "--records=50",
                                         "--end=1797836430", "--force", out};
       }},
      {"krel-log cat --output", ".", false,
       [](const StationFiles& s, const std::string& out) {
         return std::vector<std::string>{krelLogBinary(), "cat", "--output", out, s.log};
       }},
      {"krel-log export --output", ".", false,
       [](const StationFiles& s, const std::string& out) {
         return std::vector<std::string>{krelLogBinary(), "export", "--output", out, s.config};
       }},
      {"krel-log html --output --force", ".", true,
       [](const StationFiles& s, const std::string& out) {
         return std::vector<std::string>{krelLogBinary(), "html", "--output", out, "--force",
                                         s.config};
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StationFiles station("STARTDAY 7\nENDDAY 0\nWORKTIME CM\n");
    // A session a day before now, inside the week that krel reports.
    const std::string text =
        "@" + std::to_string(std::time(nullptr) - 86400) + " Incoming 600 2:5020/10 1 2 3 4 5 6\n";
    writeFile(station.log + ".txt", text);
    composeLog(text, station.log);
    writeFile(station.templ, "Report\n");
    const bool isKrel = std::string(c.name).rfind("krel,", 0) == 0;
    const std::string out = isKrel ? station.report : station.dir.file("out");
    if (c.replaces) writeFile(out, "old\n");
    TempDir traces;
    const std::string trace = traces.file("trace");

    CommandResult r = runCommand(
        c.argv(station, out), {"TZ=UTC", std::string("LD_PRELOAD=") + KREL_SYNC_TRACE,
                               "KREL_TEST_SYNC_TRACE=" + trace});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    if (isKrel) {
      EXPECT_EQ(readFile(out), "Report\n");
    }

    // The temporary's name, from its rename over the target.
    const std::vector<std::string> calls = canonicalTrace(readFile(trace));
    const std::string target = canonical(out);
    const std::string renamed = "rename " + target + c.suffix;
    std::string temp;
    for (const std::string& call : calls) {
      if (call.rfind(renamed, 0) == 0) temp = call.substr(7, call.find(' ', 7) - 7);
    }
    EXPECT_EQ(temp.size(), target.size() + std::string(c.suffix).size() + 6) << temp;
    const std::vector<std::string> expected = {"fsync " + temp, "rename " + temp + " " + target,
                                               "fsync " + canonical(station.dir.path())};
    EXPECT_EQ(calls, expected);
  }
}

// A folder that does not sync leaves the file in place and the run's status
// as it was, and the run says so on standard error.
TEST(FileSync, AFolderThatDoesNotSyncIsSaidOnStandardError) {
  StationFiles station("STARTDAY 7\nENDDAY 0\nWORKTIME CM\n");
  const std::string text =
      "@" + std::to_string(std::time(nullptr) - 86400) + " Incoming 600 2:5020/10 1 2 3 4 5 6\n";
  composeLog(text, station.log);
  writeFile(station.templ, "Report\n");
  const std::vector<std::string> env = {"TZ=UTC", std::string("LD_PRELOAD=") + KREL_SYNC_TRACE,
                                        "KREL_TEST_FAIL_FOLDER_SYNC=1"};
  CommandResult krel = runCommand({krelBinary(), station.config}, env);
  EXPECT_EQ(krel.status, 0);
  EXPECT_EQ(readFile(station.report), "Report\n");
  // The last line: the log's one session, a day back, leaves earlier days
  // of the week unheld, which a line before says.
  const std::string said = "krel: STATFILE " + station.report +
                           " is written, but its folder could not be synced (a crash may lose "
                           "it): Input/output error\n";
  ASSERT_GE(krel.err.size(), said.size());
  EXPECT_EQ(krel.err.substr(krel.err.size() - said.size()), said) << krel.err;
  const std::string out = station.dir.file("out.log");
  CommandResult cat = runCommand({krelLogBinary(), "cat", "--output", out, station.log}, env);
  EXPECT_EQ(cat.status, 0);
  EXPECT_EQ(readFile(out), readFile(station.log));
  EXPECT_EQ(cat.err, "krel-log cat: " + out +
                         " is written, but its folder could not be synced (a crash may lose it): "
                         "Input/output error\n");
}
