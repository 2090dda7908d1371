#include "output.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iterator>

namespace {

// The signals that end a run and that it cleans up after.
constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGXFSZ, SIGQUIT, SIGXCPU};

// The temporary files of the outputs open at the moment, where a signal
// handler may read them: fixed buffers, no allocation.
//
// Invariant: a temporary file of this process exists exactly while a slot
// in use names it. Creating the file and recording it, and renaming or
// removing it and freeing its slot, each happen with the ending signals
// blocked, so a signal never finds a file that is not yet recorded or a
// name that is no longer ours (which another run's mkstemp may have taken
// since). Only the thread that opens, commits and discards outputs runs
// then; krel-log's reading threads are all joined before an output is
// committed and start only after it is opened.
struct TempSlot {
  volatile sig_atomic_t used = 0;
  char path[PATH_MAX] = {};
};
TempSlot gTemps[4];

void removeRecordedTemps() {
  for (TempSlot& slot : gTemps) {
    if (slot.used) unlink(slot.path);
  }
}

// Removes every temporary and ends the process as the signal would have
// ended it (the shell sees 128 + the signal's number). Async-signal-safe
// calls only.
extern "C" void endOnSignal(int signal) {
  removeRecordedTemps();
  struct sigaction fallback = {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  sigaction(signal, &fallback, nullptr);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  // Pending while the handler runs; unblocked, it ends the process here.
  raise(signal);
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
}

// A command that ends through exit with an output still open removes its
// temporary too.
extern "C" void removeTempsAtExit() { removeRecordedTemps(); }

sigset_t endingSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (int signal : kEndingSignals) sigaddset(&set, signal);
  return set;
}

// Installed once, before the first temporary: a signal that was ignored
// when krel-log started (nohup, trap '' SIGNAL) stays ignored.
void catchEndingSignals() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  struct sigaction action = {};
  action.sa_handler = endOnSignal;
  action.sa_mask = endingSignals();  // one handler at a time
  for (int signal : kEndingSignals) {
    struct sigaction old;
    if (sigaction(signal, nullptr, &old) == 0 && old.sa_handler != SIG_IGN) {
      sigaction(signal, &action, nullptr);
    }
  }
  std::atexit(removeTempsAtExit);
}

// Holds the ending signals back for its lifetime (see the invariant above).
struct SignalsHeld {
  sigset_t saved;
  SignalsHeld() {
    const sigset_t set = endingSignals();
    sigprocmask(SIG_BLOCK, &set, &saved);
  }
  ~SignalsHeld() { sigprocmask(SIG_SETMASK, &saved, nullptr); }
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;
};

// Removes the temporary (when `unlinkIt`) and frees its slot; call with the
// signals held.
void releaseTemp(OutputFile* out, bool unlinkIt) {
  if (unlinkIt) unlink(out->temp.c_str());
  if (out->slot >= 0) gTemps[out->slot].used = 0;
  out->slot = -1;
  out->temp.clear();
}

// Creates the temporary beside the target and records it; returns its
// descriptor, or -1 with errno set. Call with the signals held.
int createTemp(OutputFile* out) {
  int slot = 0;
  while (slot < static_cast<int>(std::size(gTemps)) && gTemps[slot].used) ++slot;
  if (slot == static_cast<int>(std::size(gTemps))) {
    errno = EMFILE;
    return -1;
  }
  const std::string pattern = out->target + ".XXXXXX";
  char* path = gTemps[slot].path;
  if (pattern.size() >= sizeof gTemps[slot].path) {
    errno = ENAMETOOLONG;
    return -1;
  }
  std::memcpy(path, pattern.c_str(), pattern.size() + 1);
  const int fd = mkstemp(path);
  if (fd < 0) return -1;
  gTemps[slot].used = 1;
  out->slot = slot;
  out->temp = path;
  return fd;
}

void report(const OutputFile& out, const char* what, const std::string& path, int error) {
  std::fprintf(stderr, "krel-log %s: %s %s: %s\n", out.command.c_str(), what, path.c_str(),
               std::strerror(error));
}

// What a file that is not a regular file is, for the refusal.
const char* kindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a regular file";
}

bool refuse(const OutputFile& out, const std::string& reason) {
  std::fprintf(stderr, "krel-log %s: will not write %s: %s\n", out.command.c_str(),
               out.path.c_str(), reason.c_str());
  return false;
}

// Decides whether OUT may be replaced and where the file goes. Only looks
// at OUT (lstat, stat), never opens it: a FIFO is not waited on.
bool checkTarget(const OutputRules& rules, OutputFile* out) {
  struct stat link;
  if (lstat(out->path.c_str(), &link) != 0) return true;  // new, or creation will say why not
  struct stat info = link;
  const bool isLink = S_ISLNK(link.st_mode);
  if (isLink && stat(out->path.c_str(), &info) != 0) {
    return refuse(*out, "it is a symbolic link to nothing");
  }
  if (!S_ISREG(info.st_mode)) {
    return refuse(*out, std::string(isLink ? "it is a symbolic link to " : "it is ") +
                            kindOf(info.st_mode));
  }
  for (const char* input : rules.inputs) {
    struct stat in;
    if (std::strcmp(input, "-") != 0 && stat(input, &in) == 0 && in.st_dev == info.st_dev &&
        in.st_ino == info.st_ino) {
      return refuse(*out, std::string("it is the input ") + input);
    }
  }
  if (!rules.force) return refuse(*out, "it exists (--force replaces it)");
  // A link stays a link: the file it points to is replaced.
  if (isLink) {
    char* resolved = realpath(out->path.c_str(), nullptr);
    if (resolved == nullptr) return refuse(*out, "its link cannot be followed");
    out->target = resolved;
    std::free(resolved);
  }
  out->mode = static_cast<int>(info.st_mode & 0777);
  return true;
}

}  // namespace

bool syncFolderOf(const std::string& path) {
  size_t slash = path.rfind('/');
  std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = fsync(fd) == 0 || errno == EINVAL;
  close(fd);
  return ok;
}

bool openOutput(const char* command, const char* path, const OutputRules& rules,
                OutputFile* out) {
  out->command = command;
  out->path = path;
  if (std::strcmp(path, "-") == 0) {
    out->stream = stdout;
    return true;
  }
  out->target = path;
  // A new file gets the usual mode of a new file, a replaced one keeps its own.
  mode_t mask = umask(0);
  umask(mask);
  out->mode = static_cast<int>(0666 & ~mask);
  if (!checkTarget(rules, out)) return false;
  catchEndingSignals();
  SignalsHeld held;
  const int fd = createTemp(out);
  if (fd < 0) {
    report(*out, "cannot create", out->path, errno);
    return false;
  }
  out->stream = fdopen(fd, "wb");
  if (out->stream == nullptr) {
    const int error = errno;
    close(fd);
    releaseTemp(out, true);
    report(*out, "cannot create", out->path, error);
    return false;
  }
  return true;
}

bool commitOutput(OutputFile* out) {
  if (out->temp.empty()) {
    bool ok = std::fflush(out->stream) == 0 && !std::ferror(out->stream);
    out->stream = nullptr;
    if (!ok) {
      std::fprintf(stderr, "krel-log %s: cannot write the standard output\n",
                   out->command.c_str());
    }
    return ok;
  }
  bool ok = std::fflush(out->stream) == 0 && !std::ferror(out->stream);
  int error = errno;
  int fd = fileno(out->stream);
  // mkstemp gives 0600; the file gets the mode chosen at open.
  if (ok && (fchmod(fd, static_cast<mode_t>(out->mode)) != 0 || fsync(fd) != 0)) {
    ok = false;
    error = errno;
  }
  if (std::fclose(out->stream) != 0 && ok) {
    ok = false;
    error = errno;
  }
  out->stream = nullptr;
  {
    // Renamed or removed, the temporary's name is no longer ours.
    SignalsHeld held;
    if (ok && std::rename(out->temp.c_str(), out->target.c_str()) != 0) {
      ok = false;
      error = errno;
    }
    releaseTemp(out, !ok);
  }
  if (!ok) {
    report(*out, "cannot write", out->path, error);
  } else {
    syncFolderOf(out->target);  // the file is whole in place either way
  }
  return ok;
}

void discardOutput(OutputFile* out) {
  if (out->stream != nullptr && !out->temp.empty()) std::fclose(out->stream);
  out->stream = nullptr;
  if (out->temp.empty()) return;
  SignalsHeld held;
  releaseTemp(out, true);
}
