#include "run/file_commit.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "run/temp_file.h"

PendingOpen openPendingFile(const std::string& target, const char* suffix, PendingFile* file) {
  file->stream = nullptr;
  file->temp.clear();
  file->target = target;
  const int fd = createTempFile(target + suffix, &file->temp);
  if (fd < 0) {
    file->temp.clear();
    return PendingOpen::kNoTemporary;
  }
  fcntl(fd, F_SETFD, FD_CLOEXEC);
  file->stream = fdopen(fd, "wb");
  if (file->stream == nullptr) {
    const int error = errno;
    close(fd);
    finishTempFile(file->temp, nullptr);
    file->temp.clear();
    errno = error;
    return PendingOpen::kNoStream;
  }
  return PendingOpen::kOpened;
}

bool commitPendingFile(PendingFile* file, bool writeFailed, int* error) {
  FILE* stream = file->stream;
  file->stream = nullptr;
  bool ok = !writeFailed && std::fflush(stream) == 0 && !std::ferror(stream);
  *error = errno;
  const int fd = fileno(stream);
  if (ok && file->mode >= 0 && fchmod(fd, static_cast<mode_t>(file->mode)) != 0) {
    ok = false;
    *error = errno;
  }
  // Synced before the rename: after a crash the target holds the old file
  // or the whole new one, never a name whose blocks were not yet written.
  if (ok && fsync(fd) != 0) {
    ok = false;
    *error = errno;
  }
  if (std::fclose(stream) != 0 && ok) {
    ok = false;
    *error = errno;
  }
  // Renamed, or removed when anything failed.
  const std::string temp = std::move(file->temp);
  file->temp.clear();
  if (!finishTempFile(temp, ok ? file->target.c_str() : nullptr) && ok) {
    ok = false;
    *error = errno;
  }
  // The file is whole in place whether or not the folder syncs; the caller
  // says so when it does not.
  file->folderError = ok ? syncFolderOf(file->target) : 0;
  return ok;
}

void discardPendingFile(PendingFile* file) {
  if (file->stream != nullptr) std::fclose(file->stream);
  file->stream = nullptr;
  if (!file->temp.empty()) finishTempFile(file->temp, nullptr);
  file->temp.clear();
}
