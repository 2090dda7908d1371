#include "run/temp_file.h"

#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The signals that end a process and that it cleans up after.
constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGXFSZ, SIGQUIT, SIGXCPU};

// The temporaries that exist now, where a signal handler may read them:
// fixed buffers, no allocation.
//
// Invariant: a temporary of this process exists exactly while a slot in
// use names it. Creating the file and recording it, and renaming or
// removing it and freeing its slot, each happen with the ending signals
// blocked on the one thread that runs then, so a handler never meets a
// file that is not yet recorded, nor a recorded name that is no longer
// ours (which another process's mkstemp may have taken since).
struct TempSlot {
  volatile sig_atomic_t used = 0;
  char path[PATH_MAX] = {};
};
TempSlot temps[kTempFiles];

void removeRecordedTemps() {
  for (TempSlot& slot : temps) {
    if (slot.used) unlink(slot.path);
  }
}

// Removes every temporary and ends the process as the signal would have
// ended it. Async-signal-safe calls only.
extern "C" void endOnSignal(int signal) {
  removeRecordedTemps();
  struct sigaction fallback = {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  sigaction(signal, &fallback, nullptr);
  // Pending while the handler runs; unblocked, it ends the process here.
  raise(signal);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
}

extern "C" void removeTempsAtExit() { removeRecordedTemps(); }

sigset_t endingSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (int signal : kEndingSignals) sigaddset(&set, signal);
  return set;
}

// Installed once, before the first temporary.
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

// Blocks the ending signals, giving back the mask that was in force.
sigset_t holdSignals() {
  const sigset_t set = endingSignals();
  sigset_t saved;
  pthread_sigmask(SIG_BLOCK, &set, &saved);
  return saved;
}

void releaseSignals(const sigset_t& saved) { pthread_sigmask(SIG_SETMASK, &saved, nullptr); }

}  // namespace

int createTempFile(const std::string& pattern, std::string* path) {
  catchEndingSignals();
  const sigset_t saved = holdSignals();
  int fd = -1;
  TempSlot* slot = nullptr;
  for (TempSlot& candidate : temps) {
    if (!candidate.used) {
      slot = &candidate;
      break;
    }
  }
  if (slot == nullptr) {
    errno = EMFILE;
  } else if (pattern.size() >= sizeof slot->path) {
    errno = ENAMETOOLONG;
  } else {
    std::memcpy(slot->path, pattern.c_str(), pattern.size() + 1);
    fd = mkstemp(slot->path);
    if (fd >= 0) {
      slot->used = 1;
      *path = slot->path;
    }
  }
  const int error = errno;
  releaseSignals(saved);
  errno = error;
  return fd;
}

bool finishTempFile(const std::string& path, const char* target) {
  const sigset_t saved = holdSignals();
  bool renamed = false;
  int error = 0;
  for (TempSlot& slot : temps) {
    if (!slot.used || path != slot.path) continue;
    renamed = target != nullptr && std::rename(slot.path, target) == 0;
    if (!renamed) {
      if (target != nullptr) error = errno;
      unlink(slot.path);
    }
    slot.used = 0;
    break;
  }
  releaseSignals(saved);
  errno = error;
  return renamed;
}

int syncFolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  const std::string folder =
      slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno;
  const int error = fsync(fd) == 0 || errno == EINVAL ? 0 : errno;
  close(fd);
  return error;
}
