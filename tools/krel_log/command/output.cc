#include "command/complain.h"
#include "command/output.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

void report(const OutputFile& out, const char* what, const std::string& path, int error) {
  complain(out.command.c_str(), kFileFailed, what, path.c_str(), std::strerror(error));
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
  complain(out.command.c_str(), kWillNotWrite, out.path.c_str(), reason.c_str());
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
    out->pending.target = resolved;
    std::free(resolved);
  }
  out->pending.mode = static_cast<int>(info.st_mode & 0777);
  return true;
}

}  // namespace

bool openOutput(const char* command, const char* path, const OutputRules& rules,
                OutputFile* out) {
  out->command = command;
  out->path = path;
  if (std::strcmp(path, "-") == 0) {
    out->stream = stdout;
    return true;
  }
  out->pending.target = path;
  // A new file gets the usual mode of a new file, a replaced one keeps its own.
  mode_t mask = umask(0);
  umask(mask);
  out->pending.mode = static_cast<int>(0666 & ~mask);
  if (!checkTarget(rules, out)) return false;
  // The temporary is made 0600; the commit gives it pending.mode.
  const std::string target = out->pending.target;
  if (openPendingFile(target, ".XXXXXX", &out->pending) != PendingOpen::kOpened) {
    report(*out, "cannot create", out->path, errno);
    return false;
  }
  out->stream = out->pending.stream;
  return true;
}

bool checkUpdatedOutput(const char* command, const char* path, const OutputRules& rules) {
  OutputFile out;
  out.command = command;
  out.path = path;
  OutputRules updated = rules;
  updated.force = true;
  return checkTarget(updated, &out);
}

bool commitOutput(OutputFile* out) {
  if (out->pending.temp.empty()) {
    bool ok = std::fflush(out->stream) == 0 && !std::ferror(out->stream);
    out->stream = nullptr;
    if (!ok) {
      complain(out->command.c_str(), kCannotWriteStdout);
    }
    return ok;
  }
  out->stream = nullptr;
  int error = 0;
  if (!commitPendingFile(&out->pending, false, &error)) {
    report(*out, "cannot write", out->path, error);
    return false;
  }
  if (out->pending.folderError != 0) {
    complain(out->command.c_str(),
             "%s is written, but its folder could not be synced (a crash may lose it): %s",
             out->path.c_str(), std::strerror(out->pending.folderError));
  }
  return true;
}

void discardOutput(OutputFile* out) {
  out->stream = nullptr;
  discardPendingFile(&out->pending);
}
