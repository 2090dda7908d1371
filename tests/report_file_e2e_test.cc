// The report written whole: krel writes a temporary beside STATFILE and
// renames it over STATFILE when it is done. Two runs at once on one STATFILE
// leave one of their two reports whole; a run stopped by a signal leaves the
// old report or the new one, and no temporary unless it was SIGKILL; and
// the special STATFILEs (read-only, a symlink, a hard link, a folder that is
// not writable) end as the table of cases says. The real binaries on real
// files, under a fixed clock and zone.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "support/test_support.h"

namespace {

constexpr int kNobody = 65534;  // the user of the runs a root test makes unprivileged

// A log of 100 nodes on 2026-12-21 and 50 of them on 2026-12-15 again, so
// that STARTDAY 2 and STARTDAY 8 give reports that differ on every line.
std::string twoPeriodLog() {
  std::string text;
  for (int node = 1; node <= 100; ++node) {
    char line[96];
    std::snprintf(line, sizeof line, "2026-12-21 %02d:%02d:00 Incoming 60 2:5020/%d 1 2 3 4 5 6\n",
                  node / 60, node % 60, node);
    text += line;
    if (node <= 50) {
      std::snprintf(line, sizeof line,
                    "2026-12-15 %02d:%02d:00 Incoming 60 2:5020/%d 1 2 3 4 5 6\n", node / 60,
                    node % 60, node);
      text = line + text;
    }
  }
  return text;
}

// `lines` template lines, each a node line of about 930 bytes for each of
// the 100 nodes: some 93 KB of report a template line.
std::string bigTemplate(int lines) {
  std::string text;
  const std::string filler(900, 'x');
  for (int i = 0; i < lines; ++i) text += "#NodeCycle,*:*/*.*#" + filler + " #NodeIns# #TotalIns#\n";
  return text;
}

struct BigStation : StationFiles {
  explicit BigStation(int templateLines, const std::string& settings = "STARTDAY 8\nENDDAY 0\nWORKTIME CM\n")
      : StationFiles(settings) {
    composeLog(twoPeriodLog(), log);
    writeFile(templ, bigTemplate(templateLines));
    std::filesystem::remove(log + ".txt");
  }
};

// The names in a folder.
std::set<std::string> names(const std::string& folder) {
  std::set<std::string> result;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    result.insert(entry.path().filename().string());
  }
  return result;
}

struct stat statOf(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(lstat(path.c_str(), &info), 0) << path;
  return info;
}

// True when every folder above `path` lets other users through.
bool othersCanReach(const std::string& path) {
  for (std::filesystem::path folder = std::filesystem::path(path).parent_path();
       !folder.empty() && folder != folder.root_path(); folder = folder.parent_path()) {
    struct stat info {};
    if (stat(folder.c_str(), &info) != 0 || (info.st_mode & S_IXOTH) == 0) return false;
  }
  return true;
}

// Runs krel CONFIG as `user` (as root; as itself otherwise), in the
// background and waited for: its status and its output (both streams).
// Krel's output without its notes: standard error, where a note goes, shares
// the file here and comes first, unbuffered.
std::string withoutNotes(const std::string& out) {
  std::string kept;
  for (size_t at = 0; at < out.size();) {
    size_t end = out.find('\n', at);
    end = end == std::string::npos ? out.size() : end + 1;
    if (out.compare(at, 6, "krel: ") != 0) kept.append(out, at, end - at);
    at = end;
  }
  return kept;
}

CommandResult runKrelAs(int user, const std::string& config, const std::string& outputFile) {
  std::filesystem::remove(outputFile);
  CommandResult result;
  const int pid = startUnderFakeClock({krelBinary(), config}, outputFile, "2026-12-22 12:00:00",
                                      "UTC", user);
  if (pid < 0) {
    ADD_FAILURE() << "faketime's library is not installed";
    return result;
  }
  result.status = waitForProgram(pid);
  result.out = readFile(outputFile);
  std::filesystem::remove(outputFile);
  return result;
}

}  // namespace

// Overlapping runs (a cron job that outlasts its interval) on one STATFILE
// with two different periods: each pair leaves one of the two reports whole,
// never a mix of both, and no temporary.
TEST(ReportFileE2e, TwoRunsAtOnceLeaveOneWholeReport) {
  BigStation station(40);  // reports of some 3.7 MB
  const std::string week = station.dir.file("week.cfg");
  const std::string day = station.dir.file("day.cfg");
  const std::string paths = "LOGFILE " + station.log + "\nSTATFILE " + station.report +
                            "\nTEMPLATE " + station.templ + "\n";
  writeFile(week, paths + "STARTDAY 8\nENDDAY 0\nWORKTIME CM\n");
  writeFile(day, paths + "STARTDAY 2\nENDDAY 0\nWORKTIME CM\n");
  TempDir outputs;
  const std::string output = outputs.file("out");

  ASSERT_EQ(runKrelAs(-1, week, output).status, 0);
  const std::string weekReport = readFile(station.report);
  ASSERT_EQ(runKrelAs(-1, day, output).status, 0);
  const std::string dayReport = readFile(station.report);
  ASSERT_GT(weekReport.size(), 3000000u);
  ASSERT_NE(weekReport, dayReport);
  const std::set<std::string> before = names(station.dir.path());

  int weekWon = 0, dayWon = 0;
  for (int pair = 0; pair < 20; ++pair) {
    SCOPED_TRACE("pair " + std::to_string(pair));
    const int first = startUnderFakeClock({krelBinary(), pair % 2 ? day : week}, output + "1");
    const int second = startUnderFakeClock({krelBinary(), pair % 2 ? week : day}, output + "2");
    ASSERT_GT(first, 0);
    ASSERT_GT(second, 0);
    EXPECT_EQ(waitForProgram(first), 0);
    EXPECT_EQ(waitForProgram(second), 0);
    EXPECT_EQ(readFile(output + "1"), kBanner);
    EXPECT_EQ(readFile(output + "2"), kBanner);
    std::filesystem::remove(output + "1");
    std::filesystem::remove(output + "2");
    const std::string report = readFile(station.report);
    const bool whole = report == weekReport || report == dayReport;
    EXPECT_TRUE(whole) << "a report of " << report.size() << " bytes that is neither run's";
    weekWon += report == weekReport;
    dayWon += report == dayReport;
    EXPECT_EQ(names(station.dir.path()), before);
  }
  std::printf("week's report won %d times, day's %d\n", weekWon, dayWon);
}

// A run stopped while it writes a large report (about 28 MB): SIGKILL,
// SIGTERM, SIGINT and SIGHUP before the report is begun, as soon as the
// temporary is there, and a few milliseconds later. The old report stays
// or the new one is in place, whole; only SIGKILL may leave its temporary.
TEST(ReportFileE2e, ARunStoppedWhileItWritesLeavesTheOldReportOrTheNew) {
  BigStation station(300);
  TempDir outputs;
  const std::string output = outputs.file("out");
  ASSERT_EQ(runKrelAs(-1, station.config, output).status, 0);
  const std::string newReport = readFile(station.report);
  ASSERT_GT(newReport.size(), 25000000u);
  const std::string oldReport = "yesterday's report\n";
  writeFile(station.report, oldReport);
  const std::set<std::string> before = names(station.dir.path());

  for (int signal : {SIGKILL, SIGTERM, SIGINT, SIGHUP}) {
    int stoppedMidway = 0;
    for (int point = 0; point < 6; ++point) {
      SCOPED_TRACE("signal " + std::to_string(signal) + ", point " + std::to_string(point));
      writeFile(station.report, oldReport);
      const int pid = startUnderFakeClock({krelBinary(), station.config}, output);
      ASSERT_GT(pid, 0);
      bool tempSeen = false;
      if (point == 0) {
        // At once: before the temporary, as a rule.
      } else {
        // Until the temporary is there, or the run has ended (not reaped).
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!tempSeen && std::chrono::steady_clock::now() < deadline) {
          tempSeen = names(station.dir.path()).size() > before.size();
          siginfo_t ended{};
          if (waitid(P_PID, static_cast<id_t>(pid), &ended, WEXITED | WNOHANG | WNOWAIT) == 0 &&
              ended.si_pid != 0) {
            break;
          }
          if (!tempSeen) std::this_thread::sleep_for(std::chrono::microseconds(50));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(3 * (point - 1)));
        // Held still, so that whether the temporary is there when the
        // signal comes is seen, not guessed: a stopped process keeps it.
        if (tempSeen && kill(pid, SIGSTOP) == 0) {
          siginfo_t held{};
          waitid(P_PID, static_cast<id_t>(pid), &held, WSTOPPED | WEXITED | WNOWAIT);
          tempSeen = held.si_code == CLD_STOPPED && names(station.dir.path()).size() > before.size();
        }
      }
      kill(pid, signal);
      kill(pid, SIGCONT);  // a stopped one takes the signal once it goes on
      const int status = waitForProgram(pid);
      EXPECT_TRUE(status == 128 + signal || status == 0) << status;
      const std::string report = readFile(station.report);
      EXPECT_TRUE(report == oldReport || report == newReport)
          << "a report of " << report.size() << " bytes";
      if (tempSeen && status == 128 + signal && report == oldReport) ++stoppedMidway;
      std::filesystem::remove(output);
      std::set<std::string> after = names(station.dir.path());
      if (signal == SIGKILL) {
        // Nothing can remove the temporary of a killed process: it is the
        // one name beside STATFILE's, and the report is the old one.
        for (const std::string& name : after) {
          if (before.count(name) != 0) continue;
          EXPECT_EQ(name.rfind("stat.txt.krel-", 0), 0u) << name;
          std::filesystem::remove(station.dir.file(name));
        }
      } else {
        EXPECT_EQ(after, before);
      }
    }
    // The temporary was there when the signal came at least once.
    EXPECT_GT(stoppedMidway, 0) << "signal " << signal;
  }
}

// Each kind of STATFILE: what the run prints and leaves. The runs that need
// permissions to matter run as an ordinary user (nobody, when the tests
// run as root).
TEST(ReportFileE2e, EachKindOfStatFile) {
  const bool root = geteuid() == 0;
  const mode_t mask = umask(0);
  umask(mask);
  struct Case {
    const char* name;
    const char* settings;     // STARTDAY and the rest
    const char* templ;        // the template
    bool unprivileged;        // run as nobody when the tests run as root
    // Sets up the folder; returns the STATFILE to configure.
    std::string (*make)(StationFiles& f);
    const char* message;      // after the banner, "@" for STATFILE's path
    int status;
    // Checks what is left; `old` is STATFILE's state before the run.
    void (*check)(const StationFiles& f, const struct stat& old, mode_t mask);
  };
  const std::string oldText = "yesterday's report\n";
  const Case cases[] = {
      {"a new STATFILE gets the mode of a new file", "STARTDAY 7\nENDDAY 0\nWORKTIME CM\n",
       "Sessions #TotalIns#\n", false,
       [](StationFiles& f) { std::filesystem::remove(f.report); return f.report; }, "", 0,
       [](const StationFiles& f, const struct stat&, mode_t mask) {
         EXPECT_EQ(readFile(f.report), "Sessions 1\n");
         EXPECT_EQ(statOf(f.report).st_mode & 07777, 0666 & ~mask);
       }},
      {"an old report is replaced, its mode kept", "STARTDAY 7\nENDDAY 0\nWORKTIME CM\n",
       "Sessions #TotalIns#\n", false,
       [](StationFiles& f) { chmod(f.report.c_str(), 0640); return f.report; }, "", 0,
       [](const StationFiles& f, const struct stat& old, mode_t) {
         EXPECT_EQ(readFile(f.report), "Sessions 1\n");
         const struct stat now = statOf(f.report);
         EXPECT_NE(now.st_ino, old.st_ino);  // a new file, renamed into place
         EXPECT_EQ(now.st_mode & 07777, 0640u);
         EXPECT_EQ(now.st_uid, old.st_uid);
         EXPECT_EQ(now.st_gid, old.st_gid);
       }},
      {"a read-only STATFILE in a writable folder", "STARTDAY 7\nENDDAY 0\nWORKTIME CM\n",
       "Sessions #TotalIns#\n", true,
       [](StationFiles& f) { chmod(f.report.c_str(), 0444); return f.report; },
       "\nERROR: Can not open statfile @\n", 0,
       [](const StationFiles& f, const struct stat& old, mode_t) {
         EXPECT_EQ(readFile(f.report), "yesterday's report\n");
         EXPECT_EQ(statOf(f.report).st_ino, old.st_ino);
       }},
      {"a symlink stays a link, its target replaced", "STARTDAY 7\nENDDAY 0\nWORKTIME CM\n",
       "Sessions #TotalIns#\n", false,
       [](StationFiles& f) {
         EXPECT_EQ(mkdir(f.dir.file("reports").c_str(), 0777), 0);
         std::filesystem::rename(f.report, f.dir.file("reports/stat.txt"));
         EXPECT_EQ(symlink("reports/stat.txt", f.dir.file("link").c_str()), 0);
         return f.dir.file("link");
       },
       "", 0,
       [](const StationFiles& f, const struct stat&, mode_t) {
         EXPECT_EQ(std::filesystem::read_symlink(f.dir.file("link")), "reports/stat.txt");
         EXPECT_EQ(readFile(f.dir.file("reports/stat.txt")), "Sessions 1\n");
         EXPECT_EQ(names(f.dir.file("reports")), std::set<std::string>{"stat.txt"});
       }},
      {"a symlink to nothing is written through", "STARTDAY 7\nENDDAY 0\nWORKTIME CM\n",
       "Sessions #TotalIns#\n", false,
       [](StationFiles& f) {
         EXPECT_EQ(symlink("new.txt", f.dir.file("link").c_str()), 0);
         return f.dir.file("link");
       },
       "", 0,
       [](const StationFiles& f, const struct stat&, mode_t) {
         EXPECT_EQ(std::filesystem::read_symlink(f.dir.file("link")), "new.txt");
         EXPECT_EQ(readFile(f.dir.file("new.txt")), "Sessions 1\n");
       }},
      {"a STATFILE with another hard link is written in place",
       "STARTDAY 7\nENDDAY 0\nWORKTIME CM\n", "Sessions #TotalIns#\n", false,
       [](StationFiles& f) {
         EXPECT_EQ(link(f.report.c_str(), f.dir.file("other").c_str()), 0);
         return f.report;
       },
       "", 0,
       [](const StationFiles& f, const struct stat& old, mode_t) {
         EXPECT_EQ(readFile(f.report), "Sessions 1\n");
         EXPECT_EQ(readFile(f.dir.file("other")), "Sessions 1\n");
         EXPECT_EQ(statOf(f.report).st_ino, old.st_ino);
       }},
      {"a folder that is not writable: in place", "STARTDAY 7\nENDDAY 0\nWORKTIME CM\n",
       "Sessions #TotalIns#\n", true,
       [](StationFiles& f) {
         EXPECT_EQ(mkdir(f.dir.file("locked").c_str(), 0777), 0);
         const std::string report = f.dir.file("locked/stat.txt");
         writeFile(report, "yesterday's report\n");
         chmod(report.c_str(), 0666);
         chmod(f.dir.file("locked").c_str(), 0555);
         return report;
       },
       "", 0,
       [](const StationFiles& f, const struct stat&, mode_t) {
         EXPECT_EQ(readFile(f.dir.file("locked/stat.txt")), "Sessions 1\n");
         EXPECT_EQ(names(f.dir.file("locked")), std::set<std::string>{"stat.txt"});
       }},
      {"a new STATFILE in a folder that is not writable", "STARTDAY 7\nENDDAY 0\nWORKTIME CM\n",
       "Sessions #TotalIns#\n", true,
       [](StationFiles& f) {
         EXPECT_EQ(mkdir(f.dir.file("locked").c_str(), 0555), 0);
         return f.dir.file("locked/stat.txt");
       },
       "\nERROR: Can not open statfile @\n", 0,
       [](const StationFiles& f, const struct stat&, mode_t) {
         EXPECT_TRUE(names(f.dir.file("locked")).empty());
       }},
      {"a template error: the report cut short is put in place",
       "STARTDAY 7\nENDDAY 0\nWORKTIME CM\n", "Sessions #TotalIns#\nand #Bogus#\nnot read\n",
       false, [](StationFiles& f) { return f.report; },
       "\nERROR: Invalid keyword 'Bogus' in template at line 2\n", 0,
       [](const StationFiles& f, const struct stat&, mode_t) {
         EXPECT_EQ(readFile(f.report), "Sessions 1\nand ");
       }},
      {"an empty period leaves the old report as it was", "STARTDAY 0\nENDDAY 0\nWORKTIME CM\n",
       "Sessions #TotalIns#\n", false, [](StationFiles& f) { return f.report; }, "", 0,
       [](const StationFiles& f, const struct stat& old, mode_t) {
         EXPECT_EQ(readFile(f.report), "yesterday's report\n");
         const struct stat now = statOf(f.report);
         EXPECT_EQ(now.st_ino, old.st_ino);
         EXPECT_EQ(now.st_mtim.tv_nsec, old.st_mtim.tv_nsec);
         EXPECT_EQ(now.st_mtim.tv_sec, old.st_mtim.tv_sec);
       }},
      {"a template that cannot be read keeps the old report",
       "STARTDAY 7\nENDDAY 0\nWORKTIME CM\n", nullptr, false,
       [](StationFiles& f) { return f.report; },
       "\nERROR: Can not read template file /proc/self/mem\n", 255,
       [](const StationFiles& f, const struct stat& old, mode_t) {
         EXPECT_EQ(readFile(f.report), "yesterday's report\n");
         EXPECT_EQ(statOf(f.report).st_ino, old.st_ino);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StationFiles f("");
    // nobody must reach the test's folder and the built krel (a checkout
    // in a private folder keeps it out).
    if (c.unprivileged && root && (!othersCanReach(f.dir.path()) || !othersCanReach(krelBinary()))) {
      std::printf("skipped \"%s\": nobody cannot reach %s or %s\n", c.name,
                  f.dir.path().c_str(), krelBinary().c_str());
      continue;
    }
    composeLog("2026-12-21 10:00:00 Incoming 600 2:5020/10 1 2 3 4 5 6\n", f.log);
    std::filesystem::remove(f.log + ".txt");
    const std::string templ = c.templ != nullptr ? f.templ : "/proc/self/mem";
    if (c.templ != nullptr) writeFile(f.templ, c.templ);
    writeFile(f.report, oldText);
    const std::string stat = c.make(f);
    writeFile(f.config, "LOGFILE " + f.log + "\nSTATFILE " + stat + "\nTEMPLATE " + templ + "\n" +
                            c.settings);
    if (c.unprivileged && root) {
      chmod(f.dir.path().c_str(), 0777);
      for (const std::string& file : {f.config, f.log, f.templ}) chmod(file.c_str(), 0666);
    }
    struct stat old {};
    lstat(f.report.c_str(), &old);
    const std::set<std::string> before = names(f.dir.path());
    TempDir outputs;
    const CommandResult r =
        runKrelAs(c.unprivileged ? kNobody : -1, f.config, outputs.file("out"));
    std::string message = c.message;
    if (const size_t at = message.find('@'); at != std::string::npos) message.replace(at, 1, stat);
    EXPECT_EQ(withoutNotes(r.out), kBanner + message);
    EXPECT_EQ(r.status, c.status);
    std::set<std::string> after = names(f.dir.path());
    after.erase("new.txt");  // what the link to nothing names
    if (before.count("stat.txt") == 0) after.erase("stat.txt");  // the new report
    EXPECT_EQ(after, before);
    c.check(f, old, mask);
  }
}

// The owner of a replaced report is kept where the run may set it: root
// may give the new file any owner.
TEST(ReportFileE2e, TheOwnerOfAReplacedReportIsKeptByRoot) {
  if (geteuid() != 0) GTEST_SKIP() << "only root may give a file to another user";
  StationFiles f("STARTDAY 7\nENDDAY 0\nWORKTIME CM\n");
  // The mark on the period's first day: the log holds the whole week.
  composeLog("2026-12-16 00:00:00 Mark\n2026-12-21 10:00:00 Incoming 600 2:5020/10 1 2 3 4 5 6\n",
             f.log);
  writeFile(f.templ, "Sessions #TotalIns#\n");
  writeFile(f.report, "yesterday's report\n");
  ASSERT_EQ(chown(f.report.c_str(), 1234, 4321), 0);
  ASSERT_EQ(chmod(f.report.c_str(), 0604), 0);
  TempDir outputs;
  const CommandResult r = runKrelAs(-1, f.config, outputs.file("out"));
  EXPECT_EQ(r.out, kBanner);
  EXPECT_EQ(readFile(f.report), "Sessions 1\n");
  const struct stat now = statOf(f.report);
  EXPECT_EQ(now.st_uid, 1234u);
  EXPECT_EQ(now.st_gid, 4321u);
  EXPECT_EQ(now.st_mode & 07777, 0604u);
}

// A full disk: the message of old, and now the old report stays and the
// temporary is gone.
TEST(ReportFileE2e, AReportThatCannotBeWrittenLeavesTheOldOne) {
  BigStation station(20);
  writeFile(station.report, "yesterday's report\n");
  const std::set<std::string> before = names(station.dir.path());
  CommandResult r;
  {
    FileSizeLimit full(256 * 1024);  // the report is some 1.8 MB
    r = runKrel({station.config});
  }
  EXPECT_EQ(r.out, std::string(kBanner) + "\nERROR: Can not write statfile " + station.report +
                       "\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(readFile(station.report), "yesterday's report\n");
  EXPECT_EQ(names(station.dir.path()), before);
}

// A signal that was ignored when krel started (nohup's SIGHUP) stays
// ignored: the run goes on and puts its report in place.
TEST(ReportFileE2e, ASignalIgnoredAtTheStartStaysIgnored) {
  BigStation station(300);
  TempDir outputs;
  ASSERT_EQ(runKrelAs(-1, station.config, outputs.file("out")).status, 0);
  const std::string newReport = readFile(station.report);
  writeFile(station.report, "yesterday's report\n");
  const std::set<std::string> before = names(station.dir.path());
  const int pid = startUnderFakeClock({krelBinary(), station.config}, outputs.file("out"),
                                      "2026-12-22 12:00:00", "UTC", -1, {SIGHUP});
  ASSERT_GT(pid, 0);
  bool tempSeen = false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!tempSeen && std::chrono::steady_clock::now() < deadline) {
    tempSeen = names(station.dir.path()).size() > before.size();
    if (!tempSeen) std::this_thread::sleep_for(std::chrono::microseconds(50));
  }
  kill(pid, SIGHUP);
  EXPECT_EQ(waitForProgram(pid), 0);
  EXPECT_TRUE(tempSeen);
  EXPECT_EQ(readFile(outputs.file("out")), kBanner);
  EXPECT_TRUE(readFile(station.report) == newReport);
  EXPECT_EQ(names(station.dir.path()), before);
}
