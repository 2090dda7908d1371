#include "report/report_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "report/temp_file.h"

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
    // No temporary (a folder that is not writable, a name too long):
    // written in place.
    std::string temp;
    const int tempFd = createTempFile(report->target + ".krel-XXXXXX", &temp);
    if (tempFd >= 0) {
      if (fd >= 0) close(fd);
      fd = tempFd;
      report->temp = temp;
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
    if (!report->temp.empty()) finishTempFile(report->temp, nullptr);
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
  const std::string temp = std::move(report->temp);
  report->temp.clear();
  if (!finishTempFile(temp, ok ? report->target.c_str() : nullptr)) return false;
  syncFolderOf(report->target);
  return true;
}

void discardReportFile(ReportFile* report) {
  if (report->stream == nullptr) return;
  std::fclose(report->stream);
  report->stream = nullptr;
  if (!report->temp.empty()) finishTempFile(report->temp, nullptr);
  report->temp.clear();
}
