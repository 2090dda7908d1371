#include "output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

void report(const OutputFile& out, const char* what, const std::string& path, int error) {
  std::fprintf(stderr, "krel-log %s: %s %s: %s\n", out.command.c_str(), what, path.c_str(),
               std::strerror(error));
}

// Makes the new directory entry of `path` durable. Some file systems cannot
// sync a directory (EINVAL); their entries are then as safe as they get.
void syncFolderOf(const std::string& path) {
  size_t slash = path.rfind('/');
  std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

}  // namespace

bool openOutput(const char* command, const char* path, const OutputRules& rules,
                OutputFile* out) {
  (void)rules;
  out->command = command;
  out->path = path;
  if (std::strcmp(path, "-") == 0) {
    out->stream = stdout;
    return true;
  }
  out->target = path;
  // A new file gets the usual mode of a new file.
  mode_t mask = umask(0);
  umask(mask);
  out->mode = static_cast<int>(0666 & ~mask);
  out->temp = out->target + ".XXXXXX";
  int fd = mkstemp(out->temp.data());
  if (fd < 0) {
    report(*out, "cannot create", out->temp, errno);
    out->temp.clear();
    return false;
  }
  out->stream = fdopen(fd, "wb");
  if (out->stream == nullptr) {
    report(*out, "cannot create", out->temp, errno);
    close(fd);
    unlink(out->temp.c_str());
    out->temp.clear();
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
  if (ok && std::rename(out->temp.c_str(), out->target.c_str()) != 0) {
    ok = false;
    error = errno;
  }
  if (!ok) {
    report(*out, "cannot write", out->path, error);
    unlink(out->temp.c_str());
  } else {
    syncFolderOf(out->target);
  }
  out->temp.clear();
  return ok;
}

void discardOutput(OutputFile* out) {
  if (out->stream != nullptr && !out->temp.empty()) std::fclose(out->stream);
  out->stream = nullptr;
  if (!out->temp.empty()) unlink(out->temp.c_str());
  out->temp.clear();
}
