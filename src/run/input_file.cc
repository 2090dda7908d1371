/*
 * Opens an input for reading unless it is a device or a directory, and words the refusal from the
 * errno or device kind that the opening recorded.
 */
#include "run/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

const char* deviceKind(mode_t mode) {
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  return nullptr;
}

OpenedInput openInput(const char* path) {
  OpenedInput input;
  struct stat info;
  // A device is refused before open, which can itself act on one; a failed stat falls through so
  // that open supplies the errno.
  if (stat(path, &info) == 0 && (input.device = deviceKind(info.st_mode)) != nullptr) {
    return input;
  }
  input.fd = open(path, O_RDONLY | O_CLOEXEC);
  if (input.fd < 0) {
    input.error = errno;
    return input;
  }
  // What was opened, which may not be what stat saw a moment before.
  if (fstat(input.fd, &info) != 0) {
    input.error = errno;
  } else if (S_ISDIR(info.st_mode)) {
    // Opening a directory read-only succeeds, so its error is set by hand.
    input.error = EISDIR;
  } else {
    input.device = deviceKind(info.st_mode);
  }
  if (input.error != 0 || input.device != nullptr) {
    close(input.fd);
    input.fd = -1;
  }
  return input;
}

InputRefusal refusalOf(const OpenedInput& input) { return refusalOf(input.error, input.device); }

InputRefusal refusalOf(int error, const char* kind) {
  InputRefusal out;
  // A device kind takes precedence over the errno.
  if (kind != nullptr) {
    std::snprintf(out.text, sizeof out.text, "it is %s", kind);
  } else {
    std::snprintf(out.text, sizeof out.text, "%s", std::strerror(error));
  }
  return out;
}
