// The krel binary on hostile input: files that are folders, unreadable,
// empty or garbage, huge lines and NUL bytes, extreme numbers and moments,
// every type code, a full node table, a missing report folder, a log that
// grows while it is read, and templates that push the engine's limits.
// Each case checks the exit status, the exact messages and what became of
// the files.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace {

const char* const kOldReport = "last week's report";

// A station with a log of one session and a one-line template.
struct Station : StationFiles {
  explicit Station(const std::string& settings = "STARTDAY 1\nENDDAY 0\nWORKTIME CM\n")
      : StationFiles(settings) {
    composeLog("2026-12-22 10:00:00 Incoming 60 1:1/1\n", log);
    writeFile(templ, "Sessions #TotalIns#\n");
  }
};

std::string banner(const std::string& messages = "") { return kBanner + messages; }

std::string repeat(const std::string& text, size_t times) {
  std::string out;
  out.reserve(text.size() * times);
  for (size_t i = 0; i < times; ++i) out += text;
  return out;
}

// Lines of the report, without their line ends.
std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The three inputs by name, for tables over all of them.
enum class Input { Config, Log, Template };

struct InputCase {
  Input input;
  const char* name;
};
const InputCase kInputs[] = {
    {Input::Config, "config"}, {Input::Log, "log"}, {Input::Template, "template"}};

// Points the station's input at `path`: the configuration is then run from
// `path` itself, the log and the template are named in the configuration.
std::string useInput(Station& station, Input input, const std::string& path) {
  if (input == Input::Log) station.log = path;
  if (input == Input::Template) station.templ = path;
  station.configure("STARTDAY 1\nENDDAY 0\nWORKTIME CM\n");
  return input == Input::Config ? path : station.config;
}

// The message of an input that cannot be opened.
std::string cannotOpen(Input input, const std::string& path) {
  switch (input) {
    case Input::Config: return "\nERROR: Can not open config file " + path + "\n";
    case Input::Log: return "\nERROR: Can not open file " + path + "\n";
    case Input::Template: return "\nERROR: Can not open template file " + path + "\n";
  }
  return "";
}

// The note beside the message, with the system's reason.
std::string cannotOpenNote(Input input, const std::string& path, const std::string& reason) {
  const char* keyword = input == Input::Config ? "config file"
                        : input == Input::Log  ? "LOGFILE"
                                               : "TEMPLATE";
  return "krel: cannot open " + std::string(keyword) + " " + path + ": " + reason + "\n";
}

// A configuration problem stops before the tables with 255 and creates no
// report; a log or template problem ends with 0 and leaves the old report.
void expectCannotOpen(Station& station, Input input, const std::string& path,
                      const std::string& reason) {
  writeFile(station.report, kOldReport);
  CommandResult r = runKrel({useInput(station, input, path)});
  EXPECT_EQ(r.status, input == Input::Config ? 255 : 0);
  EXPECT_EQ(r.out, banner(cannotOpen(input, path)));
  EXPECT_EQ(r.err, cannotOpenNote(input, path, reason));
  EXPECT_EQ(readFile(station.report), kOldReport);
}

// Pseudo-random bytes of every value, the same in every run.
std::string garbage(size_t size, uint32_t seed) {
  std::string bytes(size, '\0');
  for (char& byte : bytes) {
    seed = seed * 1103515245u + 12345u;
    byte = static_cast<char>(seed >> 24);
  }
  return bytes;
}

}  // namespace

TEST(HostileE2e, AFolderIsReportedAsAFileThatCannotBeOpened) {
  for (const InputCase& c : kInputs) {
    SCOPED_TRACE(c.name);
    Station station;
    std::string folder = station.dir.file("folder");
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    expectCannotOpen(station, c.input, folder, "Is a directory");
  }
}

TEST(HostileE2e, AnUnreadableFileIsReportedAsOneThatCannotBeOpened) {
  if (geteuid() == 0) GTEST_SKIP() << "running as root, which can read a file of mode 000";
  for (const InputCase& c : kInputs) {
    SCOPED_TRACE(c.name);
    Station station;
    std::string locked = station.dir.file("locked");
    writeFile(locked, "LOGFILE x\n");
    ASSERT_EQ(chmod(locked.c_str(), 0), 0);
    expectCannotOpen(station, c.input, locked, "Permission denied");
  }
}

TEST(HostileE2e, EmptyFiles) {
  {
    for (const InputCase& c : kInputs) {
      SCOPED_TRACE(c.name);
      Station station;
      std::string path = station.dir.file("empty");
      writeFile(path, "");
      writeFile(station.report, kOldReport);
      CommandResult r = runKrel({useInput(station, c.input, path)});
      // An empty log holds no event of the period (today, as runKrel's clock has it).
      EXPECT_EQ(r.err, c.input != Input::Log ? ""
                                             : "krel: no event of " + path +
                                                   " lies between 2026-12-22 00:00 and "
                                                   "2026-12-22 23:59\n");
      switch (c.input) {
        case Input::Config:
          EXPECT_EQ(r.status, 255);
          EXPECT_EQ(r.out, banner("\nERROR: Keyword 'LOGFILE' not found in config file\n"));
          EXPECT_EQ(readFile(station.report), kOldReport);
          break;
        case Input::Log:  // no node, no day: no report
          EXPECT_EQ(r.status, 0);
          EXPECT_EQ(r.out, banner());
          EXPECT_EQ(readFile(station.report), kOldReport);
          break;
        case Input::Template:  // an empty template writes an empty report
          EXPECT_EQ(r.status, 0);
          EXPECT_EQ(r.out, banner());
          EXPECT_TRUE(fileExists(station.report));
          EXPECT_EQ(readFile(station.report), "");
          break;
      }
    }
  }
}

// A device is refused as every input before it is opened: /dev/zero would
// be read for ever (the log, the configuration) or fill the disk through
// the temporary report (the template). A regression fails fast: the run is
// killed after 30 seconds and may write no more than a MiB (2048
// blocks of 512 bytes).
TEST(HostileE2e, DevicesAreRefusedAsInputs) {
  for (const char* device : {"/dev/null", "/dev/zero"}) {
    SCOPED_TRACE(device);
    for (const InputCase& c : kInputs) {
      SCOPED_TRACE(c.name);
      Station station;
      writeFile(station.report, kOldReport);
      CommandResult r = runUnderFaketime(
          {"-f", "2026-12-22 12:00:00"},
          {"/usr/bin/timeout", "30", "/bin/sh", "-c", "ulimit -f 2048 && exec \"$0\" \"$1\"",
           krelBinary(), useInput(station, c.input, device)},
          {"TZ=UTC"});
      EXPECT_EQ(r.status, c.input == Input::Config ? 255 : 0);
      EXPECT_EQ(r.out, banner(cannotOpen(c.input, device)));
      EXPECT_EQ(r.err, cannotOpenNote(c.input, device, "it is a character device"));
      EXPECT_EQ(readFile(station.report), kOldReport);
    }
  }
}

// A FIFO is read as a file once its writer comes (a configuration from
// process substitution, a template or a log written by another program);
// should krel not open it, the test opens it for reading itself, so that
// the writer never waits for ever.
TEST(HostileE2e, AFifoInputIsReadWhenItsWriterComes) {
  for (const InputCase& c : kInputs) {
    SCOPED_TRACE(c.name);
    Station station;
    const std::string fifo = station.dir.file("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string text = readFile(c.input == Input::Config ? station.config
                                      : c.input == Input::Log  ? station.log
                                                               : station.templ);
    const std::string config = useInput(station, c.input, fifo);
    FifoWriter writer = startFifoWriter(fifo, text, /*waitForReader=*/true);
    CommandResult r = runKrel({config});
    EXPECT_TRUE(finishFifoWriter(writer));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, banner());
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(readFile(station.report), "Sessions 1\n");
  }
}

TEST(HostileE2e, BinaryGarbageAsConfiguration) {
  // The start of an executable: its first line, up to the NUL after the
  // ELF ident, is no keyword.
  Station station;
  writeFile(station.config, std::string("\x7f" "ELF\x02\x01\x01\0\0", 9) + garbage(65536, 7));
  CommandResult r = runKrel({station.config});
  EXPECT_EQ(r.status, 255);
  EXPECT_EQ(r.out, banner("\nERROR: Unknown keyword '\x7f" "ELF\x02\x01\x01' at line 1\n"));
  EXPECT_EQ(r.err, "");
  EXPECT_FALSE(fileExists(station.report));
}

TEST(HostileE2e, BinaryGarbageAsLog) {
  {
    // 0xFF bytes are records of nine bytes dated 2106; 1000 bytes end in a
    // cut one.
    Station station;
    writeFile(station.log, std::string(1000, '\xff'));
    writeFile(station.report, kOldReport);
    CommandResult r = runKrel({station.config});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, banner("\nERROR: Log file have invalid format\n"));
    EXPECT_EQ(readFile(station.report), kOldReport);
  }
  {
    // Pseudo-random bytes: read to their end without a crash; whatever
    // they hold, the run ends normally.
    Station station;
    writeFile(station.log, garbage(256 * 1024, 12345));
    CommandResult r = runKrel({station.config});
    EXPECT_EQ(r.status, 0);
    // They do not look like a log, which is said in place of the damage.
    EXPECT_EQ(r.err, "krel: LOGFILE " + station.log +
                         " does not look like an event log (record at byte 0 has type code 194; "
                         "records of unnamed types: 6731 of 6980)\n");
    EXPECT_EQ(r.out.rfind(kBanner, 0), 0u) << r.out;
  }
}

// A log that opens but cannot be read (/proc/self/mem fails at its first
// page) is damage, not an empty log: no report, the old one left alone.
TEST(HostileE2e, ALogThatCannotBeReadIsReportedAsDamage) {
  Station station;
  const std::string config = useInput(station, Input::Log, "/proc/self/mem");
  writeFile(station.report, kOldReport);
  CommandResult r = runKrel({config});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, banner("\nERROR: Log file have invalid format\n"));
  EXPECT_EQ(readFile(station.report), kOldReport);
}

TEST(HostileE2e, BinaryGarbageAsTemplate) {
  {
    // Bytes above 0x7F are text like any other; a line ends at its NUL.
    Station station;
    writeFile(station.templ, std::string("\xff\xfe\0#TotalIns#\n\x80\x81 #\0#\n#TotalIns#\n", 22));
    CommandResult r = runKrel({station.config});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, banner("\nERROR: No matched brace in template at line 2\n"));
    EXPECT_EQ(readFile(station.report), "\xff\xfe\n\x80\x81 ");
  }
  {
    Station station;
    station.templ = krelBinary();
    station.configure("STARTDAY 1\nENDDAY 0\nWORKTIME CM\n");
    CommandResult r = runKrel({station.config});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out.rfind(kBanner, 0), 0u) << r.out;
    EXPECT_TRUE(fileExists(station.report));
  }
}

TEST(HostileE2e, HundredThousandByteLinesAreTakenIn1023BytePieces) {
  {
    // The first piece sets LOGFILE; the second is a line of its own.
    Station station;
    writeFile(station.config, "LOGFILE " + std::string(100000, 'a') + "\n");
    CommandResult r = runKrel({station.config});
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.out, banner("\nERROR: Unknown keyword '" + std::string(1023, 'a') + "' at line 2\n"));
    EXPECT_FALSE(fileExists(station.report));
  }
  {
    // Text as a log: records of type 'x' (nine bytes) dated 2034; the
    // 100,001 bytes end in a cut record.
    Station station;
    writeFile(station.log, std::string(100000, 'x') + "\n");
    writeFile(station.report, kOldReport);
    CommandResult r = runKrel({station.config});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, banner("\nERROR: Log file have invalid format\n"));
    EXPECT_EQ(readFile(station.report), kOldReport);
  }
  {
    Station station;
    writeFile(station.templ, std::string(100000, 'A') + "\n#TotalIns#\n");
    CommandResult r = runKrel({station.config});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, banner());
    EXPECT_EQ(readFile(station.report),
              repeat(std::string(1023, 'A') + "\n", 97) + std::string(769, 'A') + "\n1\n");
  }
}

TEST(HostileE2e, NulBytes) {
  {
    // A configuration line ends at its NUL: the rest of it is not read.
    Station station;
    writeFile(station.config, "LOGFILE " + station.log + std::string("\0 junk", 6) +
                                  "\nSTATFILE " + station.report + "\nTEMPLATE " + station.templ +
                                  std::string("\0;", 2) + "\nSTARTDAY 1\nENDDAY 0\nWORKTIME CM\n");
    CommandResult r = runKrel({station.config});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, banner());
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(readFile(station.report), "Sessions 1\n");
  }
  for (size_t size : {99999u, 100000u}) {
    // NUL bytes are Answer records of nine bytes at moment 0, long before
    // the period; 100,000 of them end in a cut record.
    SCOPED_TRACE(size);
    Station station;
    writeFile(station.log, std::string(size, '\0'));
    writeFile(station.report, kOldReport);
    CommandResult r = runKrel({station.config});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, banner(size % 9 == 0 ? "" : "\nERROR: Log file have invalid format\n"));
    EXPECT_EQ(readFile(station.report), kOldReport);
  }
  {
    Station station;
    writeFile(station.templ, std::string("abc\0def #TotalIns#\n#TotalIns#\n", 30));
    CommandResult r = runKrel({station.config});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(readFile(station.report), "abc\n1\n");
  }
}

TEST(HostileE2e, DurationsNearTwoToThe32Wrap) {
  Station station;
  composeLog(
      "2026-12-22 10:00:00 Incoming 4294967295 1:1/1 4294967295 1\n"
      "2026-12-22 11:00:00 Outgoing 4294967294 1:1/2\n"
      "2026-12-22 11:30:00 Dial 4294967295\n",
      station.log);
  writeFile(station.templ,
            "#TotalOnline# #TotalBusy,Time# #TotalInElapsed,Time# #TotalInMail,Size# "
            "#TotalSentMail# #TotalDials# #TotalLinks#\n");
  CommandResult r = runKrel({station.config});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, banner());
  // Online: (2^32-1) + (2^32-2) = -3; busy adds 2^32-1 more: 2^32-4 seconds.
  // In mail: 2^32-1 + 1 = 0.
  EXPECT_EQ(readFile(station.report), "-3 1193046:28:12 1193046:28:15     0 -1 1 2\n");
}

TEST(HostileE2e, MomentsNearZeroAndTwoToThe32) {
  const char* const kTemplate = "#TotalLinks# #StartDate# #StartTime# #EndDate# #EndTime#\n";
  {
    // The first and last moments lie far outside today's period.
    Station station;
    composeLog("@0 Incoming 60 1:1/1\n@1 Incoming 60 1:1/2\n@4294967294 Incoming 60 1:1/3\n"
               "@4294967295 Incoming 4294967295 1:1/4\n2026-12-22 10:00:00 Incoming 60 1:1/5\n",
               station.log);
    writeFile(station.templ, kTemplate);
    CommandResult r = runKrel({station.config});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(readFile(station.report), "1 22 Dec 2026 00:00 22 Dec 2026 23:59\n");
  }
  {
    // On 2 January 1970 the lookback day starts at moment 0.
    Station station;
    composeLog("@0 Incoming 60 1:1/1\n@86399 Incoming 60 1:1/2\n@86400 Incoming 60 1:1/3\n"
               "@172799 Incoming 4294967295 1:1/4\n@172800 Incoming 60 1:1/5\n",
               station.log);
    writeFile(station.templ, kTemplate);
    CommandResult r = runKrel({station.config}, "1970-01-02 12:00:00");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, banner());
    EXPECT_EQ(readFile(station.report), "2 2 Jan 1970 00:00 2 Jan 1970 23:59\n");
  }
  {
    // On the last day that moments reach, the period ends at 2^32-1.
    Station station;
    composeLog("@4294943999 Incoming 60 1:1/1\n@4294944000 Incoming 60 1:1/2\n"
               "@4294967295 Incoming 4294967295 1:1/3\n",
               station.log);
    writeFile(station.templ, kTemplate);
    CommandResult r = runKrel({station.config}, "2106-02-07 06:00:00");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, banner());
    EXPECT_EQ(readFile(station.report), "2 7 Feb 2106 00:00 7 Feb 2106 06:28\n");
  }
}

TEST(HostileE2e, EveryTypeCodeIsReadWithItsOwnSize) {
  const char* const kNames[256] = {
      "Answer 60", "Dial 60", "Terminal 60", "BBS 60", "External 60",
      "Incoming 60 1:1/1", "Outgoing 60 1:1/2", "Mark"};
  std::string text;
  for (int code = 0; code < 256; ++code) {
    char when[32];
    std::snprintf(when, sizeof when, "2026-12-22 %02d:%02d:00 ", code / 60, code % 60);
    std::string event = kNames[code] != nullptr ? kNames[code]
                        : code == 254         ? "ByteMark byte=7"
                                              : "code=" + std::to_string(code) + " 60";
    text += when + event + "\n";
  }
  Station station;
  composeLog(text, station.log);
  writeFile(station.templ,
            "#TotalBusy# #TotalDials# #TotalAnswers# #TotalOnline# #TotalIns# #TotalOuts# "
            "#TotalLinks#\n");
  CommandResult r = runKrel({station.config});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, banner());
  // 60 seconds of busy time from each code but External, Mark and ByteMark.
  EXPECT_EQ(readFile(station.report), "15180 1 1 120 1 1 2\n");
}

TEST(HostileE2e, MoreThan16382NodesAndANodeCycleOverAllOfThem) {
  // 16,382 addresses in descending order, so that the sort has work; then
  // three new incoming ones and a new outgoing one over two slots, all
  // refused, and a repeat of a known node, which still counts.
  auto address = [](int i) {
    return "2:" + std::to_string(i / 1000 + 1) + "/" + std::to_string(i % 1000);
  };
  std::string text;
  for (int i = 16381; i >= 0; --i) text += "2026-12-22 10:00:00 Incoming 60 " + address(i) + "\n";
  for (int i = 20000; i < 20003; ++i) text += "2026-12-22 10:00:00 Incoming 60 " + address(i) + "\n";
  text += "2026-12-22 10:29:00 Outgoing 120 9:9/9\n";
  text += "2026-12-22 11:00:00 Incoming 60 " + address(0) + "\n";
  Station station("STARTDAY 1\nENDDAY 0\nWORKTIME CM\nCRASH 300\n");
  composeLog(text, station.log);
  writeFile(station.templ,
            "#TotalLinks# #TotalIns# #TotalOuts# #TotalOnline#\n"
            "#NodeCycle,*:*/*.*##NodeIns,Int,2#\n"
            "#IfCycleNodes#cycled\n");
  CommandResult r = runKrel({station.config});
  EXPECT_EQ(r.status, 0);
  // Each refused incoming session: once counting, once for the CRASH mark
  // and once for its one slot; the outgoing one: once counting and once for
  // each of its two slots.
  EXPECT_EQ(r.out, banner(repeat("\nERROR: Too many nodes...\n", 3 * 3 + 3)));
  std::vector<std::string> lines = linesOf(readFile(station.report));
  ASSERT_EQ(lines.size(), 1u + 16382u + 1u);
  EXPECT_EQ(lines[0], "16382 16383 0 " + std::to_string(16386 * 60 + 120));
  EXPECT_EQ(lines[1], "2:1/0.0          2");
  EXPECT_EQ(lines[2], "2:1/1.0          1");
  EXPECT_EQ(lines[16382], "2:17/381.0       1");
  EXPECT_EQ(lines[16383], "cycled");
}

TEST(HostileE2e, StatfileInAFolderThatDoesNotExist) {
  Station station;
  std::string folder = station.dir.file("no-such-folder");
  station.report = folder + "/stat.txt";
  station.configure("STARTDAY 1\nENDDAY 0\nWORKTIME CM\n");
  CommandResult r = runKrel({station.config});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, banner("\nERROR: Can not open statfile " + station.report + "\n"));
  EXPECT_FALSE(fileExists(folder));
}

TEST(HostileE2e, ALogThatGrowsWhileItIsReadIsReadWhole) {
  // Every record is a session of 60 seconds, so any record counted but not
  // whole would break TotalOnline = 60 * TotalIns.
  Station station;
  std::string recordPath = station.dir.file("record.bin");
  composeLog("2026-12-22 10:00:00 Incoming 60 1:1/1 1 2 3 4 5 6\n", recordPath);
  const std::string record = readFile(recordPath);
  ASSERT_EQ(record.size(), 61u);
  constexpr int kBefore = 100000;
  constexpr int kAppended = 300000;
  writeFile(station.log, repeat(record, kBefore));
  writeFile(station.templ, "#TotalIns# #TotalOnline#\n");

  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    writeFile(station.log, repeat(record, kBefore));
    pid_t writer = fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
      // Whole records, one write each, as the mailer appends them.
      int fd = open(station.log.c_str(), O_WRONLY | O_APPEND);
      for (int i = 0; fd >= 0 && i < kAppended; ++i) {
        if (write(fd, record.data(), record.size()) != static_cast<ssize_t>(record.size())) break;
      }
      _exit(0);
    }
    CommandResult r = runKrel({station.config});
    int status = 0;
    waitpid(writer, &status, 0);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, banner());
    long ins = 0, online = 0;
    std::istringstream(readFile(station.report)) >> ins >> online;
    EXPECT_GE(ins, kBefore);
    EXPECT_LE(ins, kBefore + kAppended);
    EXPECT_EQ(online, 60 * ins);
  }
}

TEST(HostileE2e, ARecordCutAtAPageBoundaryIsStillDamage) {
  // A record cut where a growing log may pause is waited for, but only for
  // a moment: 67 whole sessions and nine bytes of another make 4096 bytes.
  Station station;
  std::string recordPath = station.dir.file("record.bin");
  composeLog("2026-12-22 10:00:00 Incoming 60 1:1/1\n", recordPath);
  const std::string record = readFile(recordPath);
  writeFile(station.log, repeat(record, 67) + record.substr(0, 9));
  ASSERT_EQ(readFile(station.log).size(), 4096u);
  writeFile(station.report, kOldReport);
  CommandResult r = runKrel({station.config});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, banner("\nERROR: Log file have invalid format\n"));
  EXPECT_EQ(readFile(station.report), kOldReport);
}

TEST(HostileE2e, TemplateLinesWithThousandsOfTags) {
  Station station;
  // 3,000 tags of three bytes: the line is taken in pieces of 1023 bytes,
  // 341 whole tags each.
  writeFile(station.templ, repeat("#1#", 3000) + "\n" + repeat("##", 511) + "\n" +
                               repeat("#IfNodes#", 113) + "x\n");
  CommandResult r = runKrel({station.config});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, banner());
  EXPECT_EQ(readFile(station.report), repeat(std::string(341, '1') + "\n", 8) +
                                          std::string(272, '1') + "\n" + std::string(511, '0') +
                                          "\nx\n");
}

TEST(HostileE2e, NestedNodeCyclesWorkUpToABudget) {
  Station station;
  composeLog("2026-12-22 10:00:00 Incoming 60 1:1/1\n2026-12-22 10:00:00 Incoming 60 1:1/2\n",
             station.log);
  // A loop inside a loop expands as any tag does: the inner loop writes its
  // lines behind the outer node's cell.
  writeFile(station.templ, "first\n#NodeCycle,*:*/*.*#a #NodeCycle,*:*/*.*#b\nlast\n");
  CommandResult r = runKrel({station.config});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, banner());
  EXPECT_EQ(readFile(station.report),
            "first\n1:1/1.0         a 1:1/1.0         b\n1:1/2.0         b\n"
            "1:1/2.0         a 1:1/1.0         b\n1:1/2.0         b\nlast\n");

  // Twenty loops on a line would write 2^20 lines: the budget stops them.
  std::string deep;
  for (int i = 0; i < 20; ++i) deep += "#NodeCycle,*:*/*.*#";
  writeFile(station.templ, "first\n" + deep + "x\nnever\n");
  r = runKrel({station.config});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, banner("\nERROR: Too many NodeCycle lines in template at line 2\n"));
  EXPECT_EQ(readFile(station.report).substr(0, 6), "first\n");
}
