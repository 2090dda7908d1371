#include "report/report_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

// The signals that end a run from a terminal or a service manager.
constexpr int kSignals[] = {SIGHUP, SIGINT, SIGTERM};
constexpr size_t kSignalCount = sizeof kSignals / sizeof kSignals[0];

// The temporary, for the signal handler. Invariant: tempRecorded is 1
// exactly while a file that this process made exists under tempPath and
// has not been renamed over STATFILE. Both the creation with its recording
// and the rename (or removal) with its clearing happen with the three
// signals blocked, so a handler never meets a temporary that is not
// recorded, nor a recorded path that already names the new STATFILE.
// The report is written once the log's threads have ended, so the thread
// that blocks the signals is the only one they can reach.
char tempPath[PATH_MAX + 32];
volatile sig_atomic_t tempRecorded = 0;

// The actions in force before the handlers were set, given back once the
// temporary is gone.
struct sigaction savedActions[kSignalCount];
bool handlersSet = false;

// Only async-signal-safe calls: remove the temporary, then end the process
// by the same signal as it would have ended without the handler.
extern "C" void removeTempAndStop(int signal) {
  if (tempRecorded) unlink(tempPath);
  struct sigaction fallback{};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  sigaction(signal, &fallback, nullptr);
  raise(signal);  // delivered when the handler returns and the mask is restored
}

// Blocks the three signals for the life of the scope.
class SignalBlock {
 public:
  SignalBlock() {
    sigset_t set;
    sigemptyset(&set);
    for (int signal : kSignals) sigaddset(&set, signal);
    pthread_sigmask(SIG_BLOCK, &set, &saved_);
  }
  ~SignalBlock() { pthread_sigmask(SIG_SETMASK, &saved_, nullptr); }
  SignalBlock(const SignalBlock&) = delete;
  SignalBlock& operator=(const SignalBlock&) = delete;

 private:
  sigset_t saved_;
};

// With the signals blocked: the handler for each signal that is not ignored.
void setHandlers() {
  if (handlersSet) return;
  for (size_t i = 0; i < kSignalCount; ++i) {
    sigaction(kSignals[i], nullptr, &savedActions[i]);
    if (savedActions[i].sa_handler == SIG_IGN) continue;  // nohup's SIGHUP stays ignored
    struct sigaction action{};
    action.sa_handler = removeTempAndStop;
    sigemptyset(&action.sa_mask);
    for (int signal : kSignals) sigaddset(&action.sa_mask, signal);
    sigaction(kSignals[i], &action, nullptr);
  }
  handlersSet = true;
}

// With the signals blocked: the actions of before.
void restoreHandlers() {
  if (!handlersSet) return;
  for (size_t i = 0; i < kSignalCount; ++i) sigaction(kSignals[i], &savedActions[i], nullptr);
  handlersSet = false;
}

// Makes and records the temporary beside `target`; -1 when none can be made
// (the name is too long, the folder is not writable, the disk is full).
int makeTemp(const std::string& target) {
  const std::string pattern = target + ".krel-XXXXXX";
  if (pattern.size() >= sizeof tempPath) return -1;
  SignalBlock blocked;
  setHandlers();
  std::memcpy(tempPath, pattern.c_str(), pattern.size() + 1);
  const int fd = mkstemp(tempPath);
  if (fd >= 0) {
    tempRecorded = 1;
  } else {
    restoreHandlers();
  }
  return fd;
}

// Removes the recorded temporary, or with `renameTo` renames it there;
// false when the rename failed (the temporary is then removed).
bool finishTemp(const char* renameTo) {
  SignalBlock blocked;
  bool renamed = false;
  if (tempRecorded) {
    renamed = renameTo != nullptr && std::rename(tempPath, renameTo) == 0;
    if (!renamed) unlink(tempPath);
    tempRecorded = 0;
  }
  restoreHandlers();
  return renamed;
}

// Syncs the folder that holds `path`, so that the rename lasts.
void syncFolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  const std::string folder =
      slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

}  // namespace

bool openReportFile(const std::string& path, ReportFile* report) {
  *report = ReportFile{};
  report->path = path;
  report->target = path;

  // What the report replaces: a link stays, the file it points to is
  // replaced. A link to nothing is written through, as a file would be.
  struct stat info;
  bool inPlace = false;
  if (lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
    if (char* resolved = realpath(path.c_str(), nullptr)) {
      report->target = resolved;
      std::free(resolved);
    } else {
      inPlace = true;
    }
  }

  // Only a regular file (or a new one) is a report: a folder cannot be
  // written, a FIFO would wait for a reader for ever and a disk device would
  // lose what it holds. An existing one must open for writing, without
  // waiting and without being emptied, before anything is made.
  int fd = -1;
  mode_t mode = 0;
  bool exists = false;
  if (stat(path.c_str(), &info) == 0) {
    if (!S_ISREG(info.st_mode)) return false;
    fd = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
      close(fd);
      return false;
    }
    exists = true;
    mode = info.st_mode & 07777;
    // Other names of the file would keep the old report.
    if (info.st_nlink > 1) inPlace = true;
  } else {
    const mode_t mask = umask(0);
    umask(mask);
    mode = 0666 & ~mask;
  }

  if (!inPlace) {
    const int tempFd = makeTemp(report->target);
    if (tempFd >= 0) {
      if (fd >= 0) close(fd);
      fd = tempFd;
      report->temp = tempPath;
      // The owner first: a change of owner may clear the set-id bits.
      if (exists && fchown(fd, info.st_uid, info.st_gid) != 0 &&
          fchown(fd, static_cast<uid_t>(-1), info.st_gid) != 0) {
        // Neither is ours to give: the report becomes this user's.
      }
      fchmod(fd, mode);
      fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
  }
  if (report->temp.empty()) {
    if (fd < 0) fd = open(path.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    // Looked at again: something else may stand there since.
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || ftruncate(fd, 0) != 0) {
      close(fd);
      return false;
    }
  }
  report->stream = fdopen(fd, "w");
  if (report->stream == nullptr) {
    close(fd);
    if (!report->temp.empty()) finishTemp(nullptr);
    report->temp.clear();
    return false;
  }
  return true;
}

bool commitReportFile(ReportFile* report, bool writeFailed) {
  FILE* stream = report->stream;
  if (stream == nullptr) return true;
  report->stream = nullptr;
  bool ok = !writeFailed && std::fflush(stream) == 0 && !std::ferror(stream);
  // Synced before the rename: after a crash the name holds the old report
  // or the whole new one, never a file whose blocks were not yet written.
  if (ok && !report->temp.empty() && fsync(fileno(stream)) != 0) ok = false;
  if (std::fclose(stream) != 0) ok = false;
  if (report->temp.empty()) return ok;
  report->temp.clear();
  if (!ok) {
    finishTemp(nullptr);
    return false;
  }
  if (!finishTemp(report->target.c_str())) return false;
  syncFolderOf(report->target);
  return true;
}

void discardReportFile(ReportFile* report) {
  if (report->stream == nullptr) return;
  std::fclose(report->stream);
  report->stream = nullptr;
  if (!report->temp.empty()) finishTemp(nullptr);
  report->temp.clear();
}
