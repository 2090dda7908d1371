#include "support/test_support.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

const char* const kBanner = "\nKrel v " KREL_VERSION " - mail station statistics\n\n";

// mkdtemp replaces the six X characters in place, so the pattern is copied into a writable,
// NUL-terminated buffer and the final name is read back from it. An empty TMPDIR counts as unset.
TempDir::TempDir() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/krel-test-XXXXXX";
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (mkdtemp(buffer.data()) == nullptr) {
    ADD_FAILURE() << "mkdtemp failed: " << std::strerror(errno);
  }
  path_ = buffer.data();
}

TempDir::~TempDir() {
  std::error_code ignored;
  // Make every folder writable again so that tests may lock some away.
  for (auto it = std::filesystem::recursive_directory_iterator(path_, ignored);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
    // The iterator enters a folder when it is incremented, after this chmod, so a folder locked by
    // a test is opened up before its contents are listed. The error_code overloads keep a failed
    // step from throwing out of the destructor.
    if (it->is_directory(ignored)) chmod(it->path().c_str(), 0700);
  }
  std::filesystem::remove_all(path_, ignored);
}

// saved_ stays without a value when TZ was unset, which the destructor must tell apart from a TZ
// set to the empty string. tzset makes the C library take up the new zone at once.
ZoneScope::ZoneScope(const std::string& zone) {
  if (const char* old = std::getenv("TZ")) saved_ = old;
  if (zone.empty()) {
    unsetenv("TZ");
  } else {
    setenv("TZ", zone.c_str(), 1);
  }
  tzset();
}

ZoneScope::~ZoneScope() {
  if (saved_) {
    setenv("TZ", saved_->c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  tzset();
}

// SIGXFSZ is ignored before the limit drops, so that no write in between can end the process. Just
// the soft limit changes; the hard one stays, which lets a process without privileges raise the
// soft limit again later.
FileSizeLimit::FileSizeLimit(unsigned long bytes) {
  savedHandler_ = std::signal(SIGXFSZ, SIG_IGN);
  rlimit limit{};
  getrlimit(RLIMIT_FSIZE, &limit);
  savedCurrent_ = limit.rlim_cur;
  limit.rlim_cur = bytes;
  EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
}

// Undoes the constructor in reverse: the limit goes up first and the signal action returns last,
// so the signal's default action cannot meet a limit that is still low.
FileSizeLimit::~FileSizeLimit() {
  rlimit limit{};
  getrlimit(RLIMIT_FSIZE, &limit);
  limit.rlim_cur = savedCurrent_;
  setrlimit(RLIMIT_FSIZE, &limit);
  std::signal(SIGXFSZ, savedHandler_);
}

std::map<std::string, std::string> folderSnapshot(const std::string& folder) {
  std::map<std::string, std::string> entries;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    // The link test must come first, because is_regular_file follows links and would record the
    // target's bytes in place of the link itself.
    if (entry.is_symlink()) {
      entries[name] = "-> " + std::filesystem::read_symlink(entry.path()).string();
    } else if (entry.is_regular_file()) {
      entries[name] = readFile(entry.path().string());
    } else {
      entries[name] = "(not a regular file)";
    }
  }
  return entries;
}

void writeFile(const std::string& path, const std::string& content) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(content.data(), static_cast<std::streamsize>(content.size()));
  if (!file) ADD_FAILURE() << "cannot write " << path;
}

// A file that cannot be opened gives an empty string, the same as an empty file; a test that must
// tell them apart asks fileExists.
std::string readFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream content;
  content << file.rdbuf();
  return content.str();
}

// stat follows symbolic links, so a dangling link counts as missing, while a folder counts as
// existing.
bool fileExists(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0;
}

namespace {

// The signals that end a program, which a started command gets at their
// default action whatever the test process was started with.
constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGQUIT, SIGXFSZ, SIGXCPU};

// Forks and executes argv with runCommand's environment and standard input;
// `setup` null leaves everything else as the test process has it.
StartedCommand spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                     const ChildSetup* setup) {
  StartedCommand started;
  int outPipe[2], errPipe[2];
  // Close-on-exec keeps these descriptors out of other commands the test starts meanwhile. A stray
  // copy of a write end would hold back the end of file that collect waits for. The copies dup2
  // makes in the child do not carry the flag.
  if (pipe2(outPipe, O_CLOEXEC) != 0 || pipe2(errPipe, O_CLOEXEC) != 0) {
    ADD_FAILURE() << "pipe failed";
    return started;
  }
  std::vector<std::string> environment = {"PATH=/usr/local/bin:/usr/bin:/bin",
                                           "HOME=/tmp", "LC_ALL=C",
                                           "ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=1",
                                           "UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1"};
  for (const std::string& entry : env) {
    // An entry without "=" removes the variable of that name: "HOME" drops "HOME=/tmp". "TZ"
    // matches nothing in the base list, which has no TZ, so the command runs without one.
    if (entry.find('=') == std::string::npos) {
      std::erase_if(environment, [&](const std::string& e) {
        return e.rfind(entry + "=", 0) == 0;
      });
    } else {
      environment.push_back(entry);
    }
  }
  std::vector<char*> args, envp;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  // The pointers refer to the strings' own storage, so environment must not change between here
  // and execve.
  for (const std::string& e : environment) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    int devNull = open("/dev/null", O_RDONLY);
    dup2(devNull, 0);
    dup2(outPipe[1], 1);
    dup2(errPipe[1], 2);
    close(outPipe[0]);
    close(errPipe[0]);
    if (setup != nullptr) {
      // Ignored signals and the signal mask survive execve, so both are reset here. With a null
      // setup the command inherits them from the test process.
      sigset_t none;
      sigemptyset(&none);
      sigprocmask(SIG_SETMASK, &none, nullptr);
      for (int signal : kEndingSignals) std::signal(signal, SIG_DFL);
      // Must follow the loop above, which has just put SIGXFSZ back to its default action.
      if (setup->ignoreFileSizeSignal) std::signal(SIGXFSZ, SIG_IGN);
      rlimit noCore{0, 0};
      setrlimit(RLIMIT_CORE, &noCore);
      if (setup->fileSizeLimit != 0) {
        rlimit limit{};
        getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = setup->fileSizeLimit;
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(126);
      }
    }
    execve(args[0], args.data(), envp.data());
    // _exit leaves out the exit handlers and the stdio buffers copied from the test process, whose
    // pending output would otherwise appear twice. Status 127 means that execve failed, 126 that
    // the setup before it did.
    _exit(127);
  }
  // The parent has to give up its write ends, or the read ends would not reach end of file when
  // the command exits.
  close(outPipe[1]);
  close(errPipe[1]);
  if (pid < 0) {
    ADD_FAILURE() << "fork failed";
    close(outPipe[0]);
    close(errPipe[0]);
    return started;
  }
  started.pid = pid;
  started.out = outPipe[0];
  started.err = errPipe[0];
  return started;
}

// Reads the command's output to its end and waits for it; after
// `seconds` (unless negative) it is killed.
CommandResult collect(StartedCommand& command, int seconds) {
  CommandResult result;
  if (command.pid < 0) return result;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  // Both pipes are watched together: reading one to its end first could block for ever once the
  // command had filled the other.
  pollfd fds[2] = {{command.out, POLLIN, 0}, {command.err, POLLIN, 0}};
  int open = 2;
  bool killed = false;
  char buffer[65536];
  while (open > 0) {
    // A timeout of -1 waits without limit. It applies when seconds is negative, and again after
    // the kill, when what remains is to drain the pipes to their end.
    int timeout = -1;
    if (seconds >= 0 && !killed) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      timeout = static_cast<int>(std::max<int64_t>(left.count(), 0));
    }
    const int ready = poll(fds, 2, timeout);
    if (ready < 0) break;
    if (ready == 0) {
      ADD_FAILURE() << "the command still ran after " << seconds << " s and was killed";
      kill(command.pid, SIGKILL);
      killed = true;
      continue;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n <= 0) {
        close(fds[i].fd);
        // poll skips entries with a negative descriptor, so a finished pipe drops out while the
        // other is still read.
        fds[i].fd = -1;
        --open;
      } else {
        (i == 0 ? result.out : result.err).append(buffer, static_cast<size_t>(n));
      }
    }
  }
  int status = 0;
  waitpid(command.pid, &status, 0);
  // A signal is reported as a shell does it: SIGKILL, number 9, gives 137.
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  // Resetting the handle makes a second finishCommand on it return at once with status -1, without
  // touching descriptors or a process id that may be in use again.
  command = StartedCommand{};
  return result;
}

}  // namespace

CommandResult runCommand(const std::vector<std::string>& argv,
                         const std::vector<std::string>& env) {
  StartedCommand started = spawn(argv, env, nullptr);
  return collect(started, -1);
}

StartedCommand startCommand(const std::vector<std::string>& argv,
                            const std::vector<std::string>& env, const ChildSetup& setup) {
  return spawn(argv, env, &setup);
}

CommandResult finishCommand(StartedCommand& command, int seconds) {
  return collect(command, seconds);
}

namespace {

// What LD_PRELOAD names to fix the clock of a program started by hand:
// where CMakeLists.txt builds fixed_clock_time64.c, that; else faketime's
// library for this machine's kind of binary, or nothing when it is not
// installed.
std::string fixedClockPreload() {
#ifdef KREL_TEST_FIXED_CLOCK_PRELOAD
  return KREL_TEST_FIXED_CLOCK_PRELOAD;
#else
#if defined(__x86_64__)
  const char* triplet = "x86_64-linux-gnu";
#elif defined(__aarch64__)
  const char* triplet = "aarch64-linux-gnu";
#elif defined(__arm__)
  const char* triplet = "arm-linux-gnueabihf";
#elif defined(__i386__)
  const char* triplet = "i386-linux-gnu";
#else
  const char* triplet = "";
#endif
  const std::string path = std::string("/usr/lib/") + triplet + "/faketime/libfaketime.so.1";
  return fileExists(path) ? path : std::string();
#endif
}

// Stops the whole test as skipped (77 to CTest) where faketime cannot fix
// the clock of this target's programs (CMakeLists.txt says why).
void skipWithoutFixedClock() {
#ifdef KREL_TEST_NO_FIXED_CLOCK
  std::printf("SKIP: faketime cannot fix the clock of this target's programs\n");
  std::fflush(stdout);
  std::_Exit(77);
#endif
}

#ifdef KREL_TEST_FIXED_CLOCK_PRELOAD
// The preload's FAKETIME for the wrapper's clock arguments: "-f TIME"
// frozen, "TIME" running from TIME; empty (after a failure) for any other.
std::string preloadClock(const std::vector<std::string>& clock) {
  const bool frozen = clock.size() == 2 && clock[0] == "-f";
  if (!frozen && clock.size() != 1) {
    ADD_FAILURE() << "a fixed clock is \"-f TIME\" or \"TIME\"";
    return "";
  }
  return frozen ? "FAKETIME=" + clock[1] : "FAKETIME=@" + clock[0];
}
#endif

// The command line and environment that run `program` under the clock of
// the faketime arguments `clock`: the faketime wrapper's, or on a 32-bit
// target with a 64-bit time_t the program itself with the preload.
std::vector<std::string> fixedClockArgv(const std::vector<std::string>& clock,
                                        const std::vector<std::string>& program) {
  skipWithoutFixedClock();
#ifdef KREL_TEST_FIXED_CLOCK_PRELOAD
  (void)clock;
  return program;
#else
  std::vector<std::string> argv = {"/usr/bin/faketime"};
  argv.insert(argv.end(), clock.begin(), clock.end());
  argv.insert(argv.end(), program.begin(), program.end());
  return argv;
#endif
}

std::vector<std::string> fixedClockEnv(const std::vector<std::string>& clock,
                                       const std::vector<std::string>& env) {
  std::vector<std::string> fixed = env;
#ifdef KREL_TEST_FIXED_CLOCK_PRELOAD
  fixed.push_back("LD_PRELOAD=" + fixedClockPreload());
  fixed.push_back(preloadClock(clock));
#else
  (void)clock;
#endif
  return fixed;
}

}  // namespace

CommandResult runUnderFaketime(const std::vector<std::string>& clock,
                               const std::vector<std::string>& program,
                               const std::vector<std::string>& env, const ChildSetup* setup) {
  const std::vector<std::string> argv = fixedClockArgv(clock, program);
  const std::vector<std::string> fixed = fixedClockEnv(clock, env);
  // The wrapper (where it runs) will not start over a semaphore that a dead
  // wrapper of its process id left: the run is tried again under a new id.
  constexpr int kAttempts = 5;
  for (int attempt = 1;; ++attempt) {
    StartedCommand started = spawn(argv, fixed, setup);
    CommandResult result = collect(started, -1);
    const bool wrapperFailed = result.status != 0 && result.out.empty() &&
                               result.err.rfind("faketime: ", 0) == 0;
    if (!wrapperFailed || attempt == kAttempts) return result;
  }
}

int startUnderFakeClock(const std::vector<std::string>& program, const std::string& output,
                        const std::string& now, const std::string& tz, int user,
                        const std::vector<int>& ignored) {
  skipWithoutFixedClock();
  const std::string library = fixedClockPreload();
  if (library.empty()) return -1;
  std::vector<std::string> environment = {
      "PATH=/usr/local/bin:/usr/bin:/bin", "HOME=/tmp", "LC_ALL=C",
      "ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=1",
      "UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1", "LD_PRELOAD=" + library,
      "FAKETIME=@" + now, "TZ=" + tz};
  std::vector<char*> args, envp;
  for (const std::string& a : program) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  for (const std::string& e : environment) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    const int devNull = open("/dev/null", O_RDONLY);
    const int out = open(output.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0666);
    dup2(devNull, 0);
    dup2(out, 1);
    dup2(out, 2);
    // The signals a test sends act as they do in a terminal, whatever the
    // test runner ignored or blocked.
    for (int signal : {SIGHUP, SIGINT, SIGTERM}) std::signal(signal, SIG_DFL);
    for (int signal : ignored) std::signal(signal, SIG_IGN);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    if (user != -1 && geteuid() == 0 &&
        (setgroups(0, nullptr) != 0 || setgid(static_cast<gid_t>(user)) != 0 ||
         setuid(static_cast<uid_t>(user)) != 0)) {
      _exit(126);
    }
    execve(args[0], args.data(), envp.data());
    _exit(127);
  }
  return pid;
}

std::string withoutEmulatorNotes(const std::string& err) {
  static const std::string kNote = "qemu: uncaught target signal ";
  std::string kept;
  size_t start = 0;
  while (start < err.size()) {
    size_t end = err.find('\n', start);
    // Each piece includes its line feed, so a dropped note leaves no blank line behind; a last
    // line without one reaches to the end of the text.
    end = end == std::string::npos ? err.size() : end + 1;
    if (err.compare(start, kNote.size(), kNote) != 0) kept.append(err, start, end - start);
    start = end;
  }
  return kept;
}

int waitForProgram(int pid) {
  int status = 0;
  // Returns -1 when the pid is not a child left to wait for, for example on a second call for the
  // same program.
  if (waitpid(pid, &status, 0) != pid) return -1;
  // faketime's library names a semaphore and a shared memory after the
  // process and removes them at its exit; a process that a signal stopped
  // leaves them behind, where a later faketime wrapper of the same process
  // id would meet them and not start.
  if (WIFSIGNALED(status)) {
    const std::string id = std::to_string(pid);
    std::remove(("/dev/shm/faketime_shm_" + id).c_str());
    std::remove(("/dev/shm/sem.faketime_sem_" + id).c_str());
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

FifoWriter startFifoWriter(const std::string& path, const std::string& text,
                           bool waitForReader) {
  FifoWriter writer;
  writer.path = path;
  const pid_t pid = fork();
  if (pid == 0) {
    const int fd = open(path.c_str(), (waitForReader ? O_WRONLY : O_RDWR) | O_CLOEXEC);
    if (fd < 0) _exit(1);
    for (size_t done = 0; done < text.size();) {
      const ssize_t n = write(fd, text.data() + done, text.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) _exit(1);
      done += static_cast<size_t>(n);
    }
    _exit(close(fd) == 0 ? 0 : 1);
  }
  if (pid < 0) ADD_FAILURE() << "fork failed";
  writer.pid = pid;
  return writer;
}

bool finishFifoWriter(FifoWriter& writer, int seconds) {
  if (writer.pid < 0) return false;
  // Opening for reading without waiting lets a writer that waits for a
  // reader go on; what it writes is read here and dropped.
  const int drain = open(writer.path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  char sink[65536];
  int status = 0;
  for (;;) {
    const pid_t ended = waitpid(writer.pid, &status, WNOHANG);
    if (ended == writer.pid || ended < 0) break;
    if (std::chrono::steady_clock::now() > deadline) {
      ADD_FAILURE() << "the FIFO's writer still ran after " << seconds << " s and was killed";
      kill(writer.pid, SIGKILL);
      waitpid(writer.pid, &status, 0);
      break;
    }
    // Nothing to read (or no writer yet, which poll would report at once).
    if (drain < 0 || read(drain, sink, sizeof sink) <= 0) usleep(1000);
  }
  if (drain >= 0) close(drain);
  writer.pid = -1;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string krelBinary() { return KREL_BINARY; }
std::string krelLogBinary() { return KREL_LOG_BINARY; }
std::string sourceDir() { return KREL_SOURCE_DIR; }

CommandResult runKrel(const std::vector<std::string>& args, const std::string& now,
                      const std::string& tz) {
  std::vector<std::string> program = {krelBinary()};
  program.insert(program.end(), args.begin(), args.end());
  // The bare entry "TZ" asks runCommand to leave the variable out, whereas "TZ=" would set it to
  // an empty value.
  return runUnderFaketime({now}, program, {tz.empty() ? std::string("TZ") : "TZ=" + tz});
}

// The text form stays beside the log as out + ".txt". ASSERT_EQ returns from this function alone,
// so after a failure the calling test is marked failed but goes on.
void composeLog(const std::string& text, const std::string& out, const std::string& tz) {
  std::string textPath = out + ".txt";
  writeFile(textPath, text);
  CommandResult result =
      runCommand({krelLogBinary(), "compose", "--force", textPath, out}, {"TZ=" + tz});
  ASSERT_EQ(result.status, 0) << result.out << result.err;
}

// timegm reads the fields as UTC whatever TZ is, so a ZoneScope does not shift the result. Years
// count from 1900 and months from 0: 2026-12-22 12:00:00 is passed as year 126, month 11 and gives
// 1797940800.
unsigned utc(int year, int month, int day, int hour, int minute, int second) {
  struct tm tm = {};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  return static_cast<unsigned>(timegm(&tm));
}
