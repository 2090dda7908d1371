// Shared fixtures of the tests: temporary folders, files, and running the
// real krel and krel-log binaries under a fixed clock and zone.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

// A fresh folder below $TMPDIR (or /tmp), removed with its contents at the
// end of the test.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  // Path of a file inside the folder.
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// Sets TZ of the test process (an empty zone unsets it) and calls tzset;
// the previous value comes back at the end of the scope.
class ZoneScope {
 public:
  explicit ZoneScope(const std::string& zone);
  ~ZoneScope();
  ZoneScope(const ZoneScope&) = delete;
  ZoneScope& operator=(const ZoneScope&) = delete;

 private:
  std::optional<std::string> saved_;
};

// Limits the size of the files this process writes to `bytes` (with
// SIGXFSZ ignored, so a write past it fails with EFBIG as on a full disk);
// the old limit and signal action come back at the end of the scope.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(unsigned long bytes);
  ~FileSizeLimit();
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  unsigned long savedCurrent_ = 0;
  void (*savedHandler_)(int) = nullptr;
};

void writeFile(const std::string& path, const std::string& content);
std::string readFile(const std::string& path);
bool fileExists(const std::string& path);
// Every entry of a folder: its name and its bytes, the target of a
// symbolic link ("-> target"), or "(not a regular file)".
std::map<std::string, std::string> folderSnapshot(const std::string& folder);

struct CommandResult {
  int status = -1;     // exit status, or 128 + signal
  std::string out;     // standard output
  std::string err;     // standard error
};

// Runs argv[0] (a path) with the given arguments. `env` entries (NAME=value)
// are added to a minimal environment (PATH, HOME); an entry "TZ" without "="
// removes TZ. Standard input is /dev/null.
CommandResult runCommand(const std::vector<std::string>& argv,
                         const std::vector<std::string>& env = {});

// A command running beside the test, started by startCommand; its
// standard output and error are read by finishCommand.
struct StartedCommand {
  int pid = -1;
  int out = -1;  // read ends of its standard output and error
  int err = -1;
};

// How startCommand sets up the process before it executes the command:
// besides what is here, the signals that end a program (SIGINT, SIGTERM,
// SIGHUP, SIGPIPE, SIGQUIT, SIGXFSZ, SIGXCPU) at their default action and
// none blocked, whatever the test process was started with, and no core
// file.
struct ChildSetup {
  unsigned long fileSizeLimit = 0;    // RLIMIT_FSIZE in bytes; 0 keeps the test's
  bool ignoreFileSizeSignal = false;  // SIGXFSZ ignored: a write past the limit fails (EFBIG)
};

// Starts argv[0] as runCommand does, without waiting for it.
StartedCommand startCommand(const std::vector<std::string>& argv,
                            const std::vector<std::string>& env = {},
                            const ChildSetup& setup = {});

// Reads the command's output to its end and waits for it, as runCommand
// does. A command still running after `seconds` is killed with SIGKILL and
// the test fails.
CommandResult finishCommand(StartedCommand& command, int seconds = 60);

// A process that writes `text` into the FIFO `path`, for krel to read it
// from there. It is a child process and not a thread: a fork beside a
// running thread can hang in a user-mode emulator (qemu, in a cross
// build's tests), and every run of krel is a fork. With `waitForReader`
// the writer opens the FIFO for writing only, which waits until a reader
// comes; without, it opens it for reading and writing, which never waits.
struct FifoWriter {
  int pid = -1;
  std::string path;
};
FifoWriter startFifoWriter(const std::string& path, const std::string& text, bool waitForReader);
// Reads and drops whatever the writer has not written yet, since krel may
// have read less or nothing, and waits for it to end: true when it wrote
// all of its text. The writer is killed (and the test fails) after
// `seconds`.
bool finishFifoWriter(FifoWriter& writer, int seconds = 60);

// Paths of the built binaries and of the source tree.
std::string krelBinary();
std::string krelLogBinary();
std::string sourceDir();

// Runs `program` and its arguments as runCommand does, under the faketime
// wrapper with the faketime arguments `clock` (a frozen time, "-f TIME"...).
// The wrapper names a semaphore after its own process id and will not
// start when an earlier wrapper of the same id died and left it behind:
// the program has not run then, and the run is tried again (a few times,
// each under a new id). On a 32-bit target with a 64-bit time_t
// (KREL_TEST_FIXED_CLOCK_PRELOAD) no wrapper runs: fixed_clock_time64.c is
// preloaded with the FAKETIME that the wrapper would give ("-f TIME"
// frozen, "TIME" running from TIME; no other form).
// Where faketime cannot fix the clock (a build with
// KREL_TEST_NO_FIXED_CLOCK) the test process exits with status 77 instead,
// which CTest counts as a skipped test.
// With `setup`, the program starts as startCommand sets it up.
CommandResult runUnderFaketime(const std::vector<std::string>& clock,
                               const std::vector<std::string>& program,
                               const std::vector<std::string>& env = {},
                               const ChildSetup* setup = nullptr);

// A program started in the background as the child itself, under the
// fixed clock of faketime's library (preloaded, FAKETIME "@now"; or of
// fixed_clock_time64.c where runUnderFaketime preloads that), so that a
// signal sent to it reaches it alone and waitForProgram sees it end.
// Standard output and error go to the file `output` (appended, both); with
// `user` other than -1 a test running as root runs it as that user (and
// group); the signals `ignored` are ignored when it starts, as nohup
// leaves SIGHUP. The environment is runCommand's, with TZ=`tz`. Returns the pid,
// or -1 when faketime's library is not installed; where the clock cannot be
// fixed (KREL_TEST_NO_FIXED_CLOCK) the test stops as skipped, as above.
int startUnderFakeClock(const std::vector<std::string>& program, const std::string& output,
                        const std::string& now = "2026-12-22 12:00:00",
                        const std::string& tz = "UTC", int user = -1,
                        const std::vector<int>& ignored = {});
// `err` without the line that a user-mode emulator (qemu, in a cross
// build's tests) adds when a signal ends the program it runs: what is left
// is the program's own.
std::string withoutEmulatorNotes(const std::string& err);

// Waits for a program that startUnderFakeClock started: its exit status, or
// 128 + the signal that ended it.
int waitForProgram(int pid);

// The banner krel prints first in every run.
extern const char* const kBanner;

// Runs krel with `args` under faketime frozen at `now` (local time in `tz`,
// "YYYY-MM-DD HH:MM:SS") and TZ=`tz` (an empty tz leaves TZ unset).
CommandResult runKrel(const std::vector<std::string>& args,
                      const std::string& now = "2026-12-22 12:00:00",
                      const std::string& tz = "UTC");

// Composes the binary log `out` from its text form with krel-log compose,
// under TZ=`tz`, replacing an earlier `out`. Fails the test when compose
// fails.
void composeLog(const std::string& text, const std::string& out,
                const std::string& tz = "UTC");

// The moment of a UTC date and time.
unsigned utc(int year, int month, int day, int hour, int minute, int second = 0);

// The files of a station in a fresh folder: the configuration names the
// log, the report and the template, followed by `settings`.
struct StationFiles {
  TempDir dir;
  std::string config = dir.file("krel.cfg");
  std::string log = dir.file("station.log");
  std::string report = dir.file("stat.txt");
  std::string templ = dir.file("stat.tpl");

  explicit StationFiles(const std::string& settings) { configure(settings); }
  // Rewrites the configuration with other settings.
  void configure(const std::string& settings) {
    writeFile(config, "LOGFILE " + log + "\nSTATFILE " + report + "\nTEMPLATE " + templ + "\n" +
                          settings);
  }
};
