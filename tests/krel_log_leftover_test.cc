// A krel-log run that ends before its output is whole leaves the folder as
// it was: the old OUT unchanged and no temporary OUT.XXXXXX beside it,
// whether the run fails, cannot put its file in place, or is ended by a
// signal or a file-size limit. Runs that must be caught holding their
// temporary read their log from a FIFO that the test feeds and then holds
// open; synth is caught while it writes a log far too long to finish.
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "support/test_support.h"

namespace {

const char* const kSettings = "STARTDAY 7\nENDDAY 0\nWORKTIME CM\n";
const char* const kOldOutput = "the figures of the last run\n";
constexpr int kSeconds = 60;  // the longest a run of these tests may take

// The week fixture as a binary log, composed outside the station's folder.
std::string weekLog() {
  TempDir scratch;
  composeLog(readFile(sourceDir() + "/tests/fixtures/week.log.txt"), scratch.file("week.log"),
             "Europe/Berlin");
  return readFile(scratch.file("week.log"));
}

// A station with a template, an old output of the command and, when
// `withLog`, the week's log.
// What a run printed on standard error without krel's notes (a note tells
// why the run counted less; these tests look at what is left behind).
std::string withoutKrelNotes(const std::string& err) {
  std::string kept;
  for (size_t at = 0; at < err.size();) {
    size_t end = err.find('\n', at);
    end = end == std::string::npos ? err.size() : end + 1;
    if (err.compare(at, 6, "krel: ") != 0) kept.append(err, at, end - at);
    at = end;
  }
  return kept;
}

struct Station {
  StationFiles files{kSettings};
  std::string out;

  Station(const std::string& command, bool withLog) {
    writeFile(files.templ, "#TotalIns#\n");
    out = files.dir.file(command == "html" ? "stats.html" : command == "export" ? "stats.json"
                                                                               : "out.log");
    writeFile(out, kOldOutput);
    if (withLog) writeFile(files.log, weekLog());
  }
};

// The command line of krel-log `command` writing the station's output over
// the old one. compose composes text.txt of the folder; synth writes
// `records` records.
std::vector<std::string> commandLine(const std::string& command, const Station& station,
                                     const std::string& records = "2000") {
  std::vector<std::string> argv = {krelLogBinary(), command, "--force"};
  if (command == "compose") {
    argv.push_back(station.files.dir.file("text.txt"));
    argv.push_back(station.out);
  } else if (command == "synth") {
    for (std::string option : {"--records=" + records, std::string("--end=1797836430")}) {
      argv.push_back(option);
    }
    argv.push_back(station.out);
  } else {
    for (const std::string& option : {std::string("--output"), station.out, station.files.config}) {
      argv.push_back(option);
    }
  }
  return argv;
}

// Waits until the folder holds a temporary of `out` (OUT.XXXXXX); false
// after `seconds` without one.
bool waitForTemporary(const std::string& folder, const std::string& out, int seconds) {
  const std::string prefix = std::filesystem::path(out).filename().string() + ".";
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < deadline) {
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      const std::string name = entry.path().filename().string();
      if (name.size() == prefix.size() + 6 && name.rfind(prefix, 0) == 0) return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

// The station's log as a FIFO, held open by the test for reading and
// writing (so that opening it never waits, whether krel-log opens it or
// not), and fed the first part of the week's log: a run of export or html
// reads that much and waits for the rest while it holds its temporary.
struct HeldLog {
  std::string bytes = weekLog();
  int fd = -1;

  explicit HeldLog(const std::string& path) {
    EXPECT_EQ(mkfifo(path.c_str(), 0600), 0);
    fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
    EXPECT_GE(fd, 0) << std::strerror(errno);
    EXPECT_EQ(write(fd, bytes.data(), 300), 300);
  }
  // Waits until the run has read what was fed (it has opened the FIFO and
  // waits in a read); false after `seconds`.
  bool waitUntilRead(int seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    int unread = 0;
    while (ioctl(fd, FIONREAD, &unread) == 0 && unread > 0) {
      if (std::chrono::steady_clock::now() >= deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return unread == 0;
  }
  // Feeds the rest and closes the FIFO: the run reads to the end. (Closed
  // before the run opened it, the FIFO would drop what it holds.)
  void release() {
    EXPECT_EQ(write(fd, bytes.data() + 300, bytes.size() - 300),
              static_cast<ssize_t>(bytes.size() - 300));
    close(fd);
    fd = -1;
  }
  ~HeldLog() {
    if (fd >= 0) close(fd);
  }
};

}  // namespace

// Every signal that ends a run, sent while the run holds its temporary,
// removes the temporary and then ends the run as the signal does.
TEST(KrelLogLeftover, ASignalEndsTheRunAndRemovesItsTemporary) {
  struct Signal {
    int number;
    const char* name;
  };
  const Signal signals[] = {
      {SIGINT, "SIGINT"},   {SIGTERM, "SIGTERM"}, {SIGHUP, "SIGHUP"},   {SIGPIPE, "SIGPIPE"},
      {SIGQUIT, "SIGQUIT"}, {SIGXFSZ, "SIGXFSZ"}, {SIGXCPU, "SIGXCPU"},
  };
  for (const Signal& signal : signals) {
    for (const std::string command : {"export", "html", "synth"}) {
      SCOPED_TRACE(command + ", " + signal.name);
      const bool figures = command != "synth";
      Station station(command, false);
      std::unique_ptr<HeldLog> log;
      if (figures) log = std::make_unique<HeldLog>(station.files.log);
      const auto before = folderSnapshot(station.files.dir.path());
      // synth's log (nearly 256 records a second of its week, the most it
      // takes) would take minutes; a limit of 1 GiB ends it should the
      // signal not.
      ChildSetup setup;
      if (!figures) setup.fileSizeLimit = 1ul << 30;
      StartedCommand run =
          startCommand(commandLine(command, station, "150000000"), {"TZ=UTC"}, setup);
      const bool holding = waitForTemporary(station.files.dir.path(), station.out, kSeconds) &&
                           (!figures || log->waitUntilRead(kSeconds));
      EXPECT_TRUE(holding);
      kill(run.pid, holding ? signal.number : SIGKILL);
      CommandResult r = finishCommand(run, kSeconds);
      EXPECT_EQ(r.status, 128 + signal.number);
      EXPECT_EQ(r.out, "");
      EXPECT_EQ(withoutKrelNotes(withoutEmulatorNotes(r.err)), "");
      EXPECT_EQ(folderSnapshot(station.files.dir.path()), before);
    }
  }
}

// A write past a file-size limit (RLIMIT_FSIZE) raises SIGXFSZ: the run
// removes its temporary and ends by it.
TEST(KrelLogLeftover, AFileSizeLimitEndsTheRunAndRemovesItsTemporary) {
  for (const std::string command : {"compose", "synth", "export", "html"}) {
    SCOPED_TRACE(command);
    Station station(command, true);
    std::string text;
    for (int i = 0; i < 200; ++i) text += "@" + std::to_string(1797836430 + i) + " Dial 30\n";
    writeFile(station.files.dir.file("text.txt"), text);
    const auto before = folderSnapshot(station.files.dir.path());
    ChildSetup setup;
    setup.fileSizeLimit = 1024;  // less than any of the four outputs
    StartedCommand run = startCommand(commandLine(command, station), {"TZ=UTC"}, setup);
    CommandResult r = finishCommand(run, kSeconds);
    EXPECT_EQ(r.status, 128 + SIGXFSZ);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(withoutKrelNotes(withoutEmulatorNotes(r.err)), "");
    EXPECT_EQ(folderSnapshot(station.files.dir.path()), before);
  }
}

// A run that fails after its temporary was created (the log cannot be
// opened or is cut; a write fails as on a full disk) says why, exits 1 and
// leaves the folder as it was.
TEST(KrelLogLeftover, AFailedRunLeavesTheFolderAsItWas) {
  struct Case {
    const char* name;
    std::string command;
    const char* log;              // "week", "cut" or "none"
    bool overLimit;               // a file-size limit of 1 KiB, SIGXFSZ ignored
    std::string err;              // "OUT" stands for the output's path
  };
  const std::string tooLarge = "cannot write OUT: " + std::string(std::strerror(EFBIG)) + "\n";
  const Case cases[] = {
      {"the log is missing", "export", "none", false, "\nERROR: Can not open file LOG\n"},
      {"the log is missing", "html", "none", false, "\nERROR: Can not open file LOG\n"},
      {"the log is cut", "export", "cut", false, "\nERROR: Log file have invalid format\n"},
      {"the log is cut", "html", "cut", false, "\nERROR: Log file have invalid format\n"},
      {"the file is too large", "export", "week", true, "krel-log export: " + tooLarge},
      {"the file is too large", "html", "week", true, "krel-log html: " + tooLarge},
      {"the file is too large", "synth", "none", true, "krel-log synth: " + tooLarge},
      {"the file is too large", "compose", "none", true, "krel-log compose: " + tooLarge},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command + ": " + c.name);
    Station station(c.command, false);
    const std::string log = weekLog();
    if (std::strcmp(c.log, "week") == 0) writeFile(station.files.log, log);
    if (std::strcmp(c.log, "cut") == 0) writeFile(station.files.log, log.substr(0, 7000));
    std::string text;
    for (int i = 0; i < 200; ++i) text += "@" + std::to_string(1797836430 + i) + " Dial 30\n";
    writeFile(station.files.dir.file("text.txt"), text);
    const auto before = folderSnapshot(station.files.dir.path());
    ChildSetup setup;
    if (c.overLimit) {
      setup.fileSizeLimit = 1024;
      setup.ignoreFileSizeSignal = true;
    }
    StartedCommand run = startCommand(commandLine(c.command, station), {"TZ=UTC"}, setup);
    CommandResult r = finishCommand(run, kSeconds);
    std::string err = c.err;
    for (const auto& [name, path] : {std::pair{"OUT", station.out}, {"LOG", station.files.log}}) {
      if (size_t at = err.find(name); at != std::string::npos) err.replace(at, 3, path);
    }
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(withoutKrelNotes(r.err), err);
    EXPECT_EQ(folderSnapshot(station.files.dir.path()), before);
  }
}

// When the whole file cannot be renamed into place (here OUT became a
// folder while the run read its log), the run says so, exits 1 and
// removes its temporary.
TEST(KrelLogLeftover, AFailingRenameRemovesTheTemporary) {
  for (const std::string command : {"export", "html"}) {
    SCOPED_TRACE(command);
    Station station(command, false);
    HeldLog log(station.files.log);
    StartedCommand run = startCommand(commandLine(command, station), {"TZ=UTC"});
    if (!waitForTemporary(station.files.dir.path(), station.out, kSeconds) ||
        !log.waitUntilRead(kSeconds)) {
      ADD_FAILURE() << "the run did not come to hold its temporary";
      kill(run.pid, SIGKILL);
      finishCommand(run);
      continue;
    }
    ASSERT_EQ(unlink(station.out.c_str()), 0);
    ASSERT_EQ(mkdir(station.out.c_str(), 0700), 0);
    // The folder as it is, but for the temporary.
    auto before = folderSnapshot(station.files.dir.path());
    const std::string name = std::filesystem::path(station.out).filename().string();
    std::erase_if(before, [&](const auto& entry) { return entry.first.rfind(name + ".", 0) == 0; });
    ASSERT_EQ(before.size(), 4u);  // the configuration, the template, the log and OUT
    log.release();
    CommandResult r = finishCommand(run, kSeconds);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(withoutKrelNotes(r.err), "krel-log " + command + ": cannot write " + station.out +
                                           ": " + std::strerror(EISDIR) + "\n");
    EXPECT_EQ(folderSnapshot(station.files.dir.path()), before);
  }
}
