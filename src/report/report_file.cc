#include "report/report_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "run/input_file.h"

namespace {

bool inPlace(const ReportFile& report) { return report.pending.temp.empty(); }

// Refuses an existing STATFILE that is not a regular file: false, with
// errno or refusedKind saying what it is.
bool refuseKind(mode_t mode, ReportFile* report) {
  if (S_ISDIR(mode)) {
    errno = EISDIR;
  } else if ((report->refusedKind = deviceKind(mode)) == nullptr) {
    report->refusedKind = S_ISFIFO(mode)   ? "a FIFO"
                          : S_ISSOCK(mode) ? "a socket"
                                           : "not a regular file";
  }
  return false;
}

// Whether what `fd` opened is a regular file, as `info` then holds; if not,
// `fd` is closed and the reason set as refuseKind sets it.
bool stillRegular(int fd, struct stat* info, ReportFile* report) {
  if (fstat(fd, info) != 0) {
    const int error = errno;
    close(fd);
    errno = error;
    return false;
  }
  if (S_ISREG(info->st_mode)) return true;
  close(fd);
  return refuseKind(info->st_mode, report);
}

}  // namespace

bool openReportFile(const std::string& path, ReportFile* report) {
  *report = ReportFile{};
  report->path = path;
  // No file has the empty name; its folder would be the current one.
  if (path.empty()) {
    errno = ENOENT;
    return false;
  }
  std::string target = path;

  // What the report replaces: a link stays, the file it points to is
  // replaced. A link to nothing is written through, as a file would be.
  struct stat info;
  bool writeInPlace = false;
  if (lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
    if (char* resolved = realpath(path.c_str(), nullptr)) {
      target = resolved;
      std::free(resolved);
    } else {
      writeInPlace = true;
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
    if (!S_ISREG(info.st_mode)) return refuseKind(info.st_mode, report);
    fd = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    if (!stillRegular(fd, &info, report)) return false;
    exists = true;
    mode = info.st_mode & 07777;
    // Other names of the file would keep the old report.
    if (info.st_nlink > 1) writeInPlace = true;
  } else {
    const mode_t mask = umask(0);
    umask(mask);
    mode = 0666 & ~mask;
  }

  if (!writeInPlace) {
    // No temporary (a folder that is not writable, a name too long):
    // written in place.
    const PendingOpen opened = openPendingFile(target, ".krel-XXXXXX", &report->pending);
    if (opened == PendingOpen::kNoStream) {
      if (fd >= 0) close(fd);
      return false;
    }
    if (opened == PendingOpen::kOpened) {
      if (fd >= 0) close(fd);
      report->stream = report->pending.stream;
      const int tempFd = fileno(report->stream);
      // The owner first: a change of owner may clear the set-id bits.
      if (exists && fchown(tempFd, info.st_uid, info.st_gid) != 0 &&
          fchown(tempFd, static_cast<uid_t>(-1), info.st_gid) != 0) {
        // Neither is ours to give: the report becomes this user's.
      }
      fchmod(tempFd, mode);
      return true;
    }
  }
  if (fd < 0) fd = open(path.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  // Looked at again: something else may stand there since.
  if (!stillRegular(fd, &info, report)) return false;
  if (ftruncate(fd, 0) != 0) {
    const int error = errno;
    close(fd);
    errno = error;
    return false;
  }
  report->stream = fdopen(fd, "w");
  if (report->stream == nullptr) {
    close(fd);
    return false;
  }
  return true;
}

bool commitReportFile(ReportFile* report, bool writeFailed) {
  FILE* stream = report->stream;
  if (stream == nullptr) return true;
  report->stream = nullptr;
  if (!inPlace(*report)) {
    int error = 0;
    return commitPendingFile(&report->pending, writeFailed, &error);
  }
  bool ok = !writeFailed && std::fflush(stream) == 0 && !std::ferror(stream);
  if (std::fclose(stream) != 0) ok = false;
  return ok;
}

void discardReportFile(ReportFile* report) {
  FILE* stream = report->stream;
  if (stream == nullptr) return;
  report->stream = nullptr;
  if (inPlace(*report)) {
    std::fclose(stream);
  } else {
    discardPendingFile(&report->pending);
  }
}
