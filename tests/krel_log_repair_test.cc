// krel-log repair on composed logs: every cut length of the last record,
// logs longer than one read block, the refusals, and krel reporting from a
// repaired log again; file-size limits and signals midway.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/test_support.h"

namespace {

// TZ is fixed to UTC, so the machine's own zone cannot change a result. An empty list is passed on
// as it is, which gives the usage case without a LOG.
CommandResult repair(const std::vector<std::string>& args) {
  std::vector<std::string> argv = {krelLogBinary(), "repair"};
  argv.insert(argv.end(), args.begin(), args.end());
  return runCommand(argv, {"TZ=UTC"});
}

// Builds the whole stdout of a successful repair, newline included, for an exact comparison. `at`
// is where the cut record starts and also the size of the log afterwards: 10 bytes cut after two
// 61-byte sessions are moved "from byte 122".
std::string movedMessage(size_t bytes, size_t at, const std::string& log) {
  return "krel-log repair: moved " + std::to_string(bytes) + " bytes from byte " +
         std::to_string(at) + " of " + log + " to " + log + ".cut\n";
}

// Whole records that go before the one under test, so that it does not start at byte 0. They take
// 9 + 61 + 6 + 5 + 61 = 142 bytes; a walk that gets one of these sizes wrong misses the next
// header.
const char* const kEarlierRecords =
    "2026-12-21 08:00:00 Answer 30\n"
    "2026-12-21 08:00:30 Incoming 600 2:5020/10 1 2 3 4 5 6\n"
    "2026-12-21 09:00:00 ByteMark byte=7\n"
    "2026-12-21 09:00:01 Mark\n"
    "2026-12-21 09:30:00 Outgoing 120 1:100/2.3 10 20 30 40 50 60 "
    "reserved=0102030405060708090a0b0c0d0e0f1011121314\n";

}  // namespace

// The cut runs from one byte of the last record to one byte short of all of it. For a 61-byte
// session after the 142 earlier bytes, the log lengths go from 143 to 202, and repair must name
// byte 142 each time.
TEST(KrelLogRepair, CutAtEveryLengthOfTheLastRecord) {
  struct Case {
    const char* last;  // the record that is cut
    size_t size;       // its bytes
  };
  const Case cases[] = {
      {"2026-12-21 10:00:00 Incoming 300 2:5020/11.4 7 8 9 10 11 12 "
       "reserved=a1a2a3b1b2b3b4b5b6b7b8b9babbbcbdbebfc0c1\n",
       61},
      {"2026-12-21 10:00:00 Outgoing 300 2:5020/12\n", 61},
      {"2026-12-21 10:00:00 Dial 45\n", 9},
      {"2026-12-21 10:00:00 code=200 45\n", 9},
      {"2026-12-21 10:00:00 ByteMark byte=255\n", 6},
      {"2026-12-21 10:00:00 Mark\n", 5},
  };
  TempDir dir;
  const std::string log = dir.file("station.log");
  const std::string cutFile = log + ".cut";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.last);
    composeLog(std::string(kEarlierRecords) + c.last, dir.file("whole.log"));
    const std::string whole = readFile(dir.file("whole.log"));
    ASSERT_GT(whole.size(), c.size);
    const size_t lastStart = whole.size() - c.size;
    for (size_t length = lastStart + 1; length < whole.size(); ++length) {
      SCOPED_TRACE("length " + std::to_string(length));
      writeFile(log, whole.substr(0, length));
      // Repair refuses when LOG.cut exists, so the one left by the previous length has to go
      // first.
      std::remove(cutFile.c_str());
      CommandResult r = repair({log});
      EXPECT_EQ(r.status, 0);
      EXPECT_EQ(r.out, movedMessage(length - lastStart, lastStart, log));
      EXPECT_EQ(r.err, "");
      EXPECT_TRUE(readFile(log) == whole.substr(0, lastStart));
      EXPECT_TRUE(readFile(cutFile) == whole.substr(lastStart, length - lastStart));
    }
  }
  // The repaired log dumps whole; LOG.cut gets no more permissions than
  // the log has.
  CommandResult dump = runCommand({krelLogBinary(), "dump", log}, {"TZ=UTC"});
  EXPECT_EQ(dump.status, 0);
  EXPECT_EQ(dump.err, "");
  composeLog(std::string(kEarlierRecords) + "hex 01 02 03\n", log);
  // The mode is set before repair runs, because LOG.cut is measured against the log as repair
  // finds it. The three hex bytes, less than a header, give repair something to move.
  chmod(log.c_str(), 0600);
  std::remove(cutFile.c_str());
  ASSERT_EQ(repair({log}).status, 0);
  struct stat info;
  ASSERT_EQ(stat(cutFile.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST(KrelLogRepair, LogsLongerThanOneReadBlock) {
  TempDir dir;
  const std::string log = dir.file("station.log");
  ASSERT_EQ(runCommand({krelLogBinary(), "synth", "--records", "60000", "--end", "1797836430",
                        dir.file("whole.log")})
                .status,
            0);
  const std::string whole = readFile(dir.file("whole.log"));
  ASSERT_GT(whole.size(), size_t{2} << 20);  // more than two read blocks
  composeLog("2026-12-21 10:00:00 Incoming 300 2:5020/11.4 7 8 9 10 11 12\n",
             dir.file("session.log"));
  const std::string session = readFile(dir.file("session.log"));
  // The cuts lie around the 5-byte header and the 61-byte session: 1 and 4 end inside the header,
  // 5 is the header alone, 6 adds one payload byte and 60 lacks one byte. The offset reported must
  // count from the start of the log, not from the start of a read block.
  for (size_t cut : {1, 4, 5, 6, 33, 60}) {
    SCOPED_TRACE("cut " + std::to_string(cut));
    writeFile(log, whole + session.substr(0, cut));
    std::remove((log + ".cut").c_str());
    CommandResult r = repair({log});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, movedMessage(cut, whole.size(), log));
    EXPECT_TRUE(readFile(log) == whole);
    EXPECT_TRUE(readFile(log + ".cut") == session.substr(0, cut));
  }
}

TEST(KrelLogRepair, RefusesAndChangesNothing) {
  TempDir dir;
  const std::string log = dir.file("station.log");
  composeLog(kEarlierRecords, dir.file("whole.log"));
  const std::string whole = readFile(dir.file("whole.log"));
  struct Case {
    const char* name;
    std::optional<std::string> logContent;  // none: no log at all
    std::optional<std::string> cutContent;  // none: no LOG.cut
    std::string message;
  };
  // The first 20 bytes of the whole log are the 9-byte Answer and 11 bytes of the session after
  // it. Appended, they make a log that could be repaired, so only the existing LOG.cut causes that
  // refusal.
  const Case cases[] = {
      {"whole log", whole, std::nullopt, "krel-log repair: " + log + " is whole, nothing to do\n"},
      {"empty log", "", std::nullopt, "krel-log repair: " + log + " is whole, nothing to do\n"},
      {"LOG.cut exists", whole + whole.substr(0, 20), "earlier cut bytes",
       "krel-log repair: " + log + ".cut exists already; move it away first\n"},
      {"missing log", std::nullopt, std::nullopt,
       "krel-log repair: cannot open " + log + ": No such file or directory\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both files are removed and then made only where the case asks for them. An absent optional
    // therefore means no file, while an empty string means a file of no bytes.
    std::remove(log.c_str());
    std::remove((log + ".cut").c_str());
    if (c.logContent) writeFile(log, *c.logContent);
    if (c.cutContent) writeFile(log + ".cut", *c.cutContent);
    CommandResult r = repair({log});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.message);
    EXPECT_EQ(fileExists(log), c.logContent.has_value());
    if (c.logContent) {
      EXPECT_TRUE(readFile(log) == *c.logContent);
    }
    EXPECT_EQ(fileExists(log + ".cut"), c.cutContent.has_value());
    if (c.cutContent) {
      EXPECT_EQ(readFile(log + ".cut"), *c.cutContent);
    }
  }
  // LOG.cut is made only as a new regular file: not through a link, even
  // one to nothing.
  std::remove(log.c_str());
  writeFile(log, whole + whole.substr(0, 20));
  // The link target is relative, so it names a file in the temporary directory, and none is there.
  // A check that follows links would find nothing, and creating LOG.cut through the link would
  // make that file.
  ASSERT_EQ(symlink("elsewhere", (log + ".cut").c_str()), 0);
  CommandResult r = repair({log});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "krel-log repair: " + log + ".cut exists already; move it away first\n");
  EXPECT_FALSE(fileExists(dir.file("elsewhere")));
  EXPECT_TRUE(readFile(log) == whole + whole.substr(0, 20));
  std::remove((log + ".cut").c_str());

  r = repair({dir.path()});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "krel-log repair: cannot open " + dir.path() + ": Is a directory\n");
  const std::string tryHelp = "\nTry 'krel-log repair --help' for more information.\n";
  const std::pair<std::vector<std::string>, std::string> usages[] = {
      {{}, "krel-log repair: missing LOG" + tryHelp},
      {{log, log}, "krel-log repair: unexpected argument '" + log + "'" + tryHelp},
  };
  // Wrong usage exits with 2, while the refusals above exit with 1.
  for (const auto& [args, message] : usages) {
    r = repair(args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, message);
  }
}

TEST(KrelLogRepair, KrelReportsFromTheRepairedLog) {
  TempDir dir;
  const std::string log = dir.file("station.log");
  const std::string report = dir.file("stat.txt");
  writeFile(dir.file("krel.cfg"), "LOGFILE " + log + "\nSTATFILE " + report + "\nTEMPLATE " +
                                      dir.file("stat.tpl") +
                                      "\nSTARTDAY 7\nENDDAY 0\nWORKTIME CM\n");
  writeFile(dir.file("stat.tpl"), "Sessions #TotalIns# from #TotalLinks# nodes\n");
  // The mailer died while it wrote the third session (12:00:00, Incoming,
  // zone 2, net 5020 and half of the node number).
  composeLog(
      "2026-12-21 10:00:00 Incoming 600 2:5020/10 1 2 3 4 5 6\n"
      "2026-12-21 11:00:00 Incoming 600 2:5020/11 1 2 3 4 5 6\n"
      "hex c0 14 29 6b 05 02 00 9c 13 0c\n",
      log);
  // The 10 leftover bytes are a header and 5 bytes of address. They make krel reject the log as a
  // whole, so no report appears although two sessions are complete.
  CommandResult r = runKrel({dir.file("krel.cfg")});
  EXPECT_EQ(r.out, std::string(kBanner) + "\nERROR: Log file have invalid format\n");
  EXPECT_FALSE(fileExists(report));
  r = repair({log});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, movedMessage(10, 122, log));
  // The configuration is the same as in the first run, so the report can only come from the
  // repair. The sessions are from nodes 10 and 11, hence 2 from 2.
  r = runKrel({dir.file("krel.cfg")});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, kBanner);
  EXPECT_EQ(readFile(report), "Sessions 2 from 2 nodes\n");
}

// A file-size limit meets the write of LOG.cut: the run ends (by SIGXFSZ,
// or with a message where the signal is ignored) and leaves the log as it
// was, with no LOG.cut or temporary beside it, so that the next repair goes
// ahead.
TEST(KrelLogRepair, AFileSizeLimitLeavesNothingBehind) {
  TempDir dir;
  const std::string log = dir.file("station.log");
  composeLog(kEarlierRecords, dir.file("whole.log"));
  const std::string cutLog = readFile(dir.file("whole.log")) + "\x05\x01\x02";
  struct Case {
    const char* shell;  // what the shell does before it runs krel-log
    int status;
    std::string err;
  };
  const Case cases[] = {
      {"ulimit -f 0", 128 + SIGXFSZ, ""},
      {"trap '' XFSZ; ulimit -f 0", 1,
       "krel-log repair: cannot write " + log + ".cut: File too large\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shell);
    std::remove(dir.file("whole.log").c_str());
    std::remove((log + ".cut").c_str());
    writeFile(log, cutLog);
    const auto before = folderSnapshot(dir.path());
    CommandResult r = runCommand(
        {"/bin/sh", "-c", std::string(c.shell) + "; exec \"$0\" repair \"$1\"", krelLogBinary(), log});
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(withoutEmulatorNotes(r.err), c.err);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(folderSnapshot(dir.path()), before);
    r = repair({log});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, movedMessage(3, cutLog.size() - 3, log));
  }
}

// A signal that ends the run at any moment leaves either the log as it was
// and nothing beside it, or the repair done: the log cut and LOG.cut
// holding the cut bytes. Never a LOG.cut beside an uncut log (the next
// repair would refuse), never a torn or empty one, never a temporary.
TEST(KrelLogRepair, ASignalLeavesTheLogAsItWasOrRepaired) {
  TempDir dir;
  const std::string log = dir.file("station.log");
  const std::string cutFile = log + ".cut";
  composeLog(kEarlierRecords, dir.file("whole.log"));
  const std::string whole = readFile(dir.file("whole.log"));
  std::remove(dir.file("whole.log").c_str());
  const std::string cut = "\x05\x01\x02\x03\x04\x05\x06";
  const auto untouched = [&] {
    writeFile(log, whole + cut);
    return folderSnapshot(dir.path());
  }();
  std::remove(log.c_str());
  const auto repaired = [&] {
    writeFile(log, whole);
    writeFile(cutFile, cut);
    return folderSnapshot(dir.path());
  }();
  constexpr int kRuns = 60;
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE("signal " + std::to_string(signal));
    for (int run = 0; run < kRuns; ++run) {
      std::remove(cutFile.c_str());
      writeFile(log, whole + cut);
      StartedCommand command = startCommand({krelLogBinary(), "repair", log}, {"TZ=UTC"});
      // From at once to well past a run's end, so that some signals come
      // while LOG.cut is being made.
      std::this_thread::sleep_for(std::chrono::microseconds(50 * run));
      kill(command.pid, signal);
      CommandResult r = finishCommand(command);
      const auto after = folderSnapshot(dir.path());
      if (r.status == 0) {
        EXPECT_EQ(r.out, movedMessage(cut.size(), whole.size(), log));
        EXPECT_TRUE(after == repaired);
        continue;
      }
      EXPECT_EQ(r.status, 128 + signal) << r.err;
      EXPECT_TRUE(after == untouched || after == repaired)
          << "after run " << run << ": " << after.size() << " files";
    }
  }
}
