#include "command/input.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>

bool mayReadInput(const char* command, const char* path) {
  struct stat info;
  if (std::strcmp(path, "-") == 0 || stat(path, &info) != 0) return true;
  const char* kind = S_ISCHR(info.st_mode)   ? "a character device"
                     : S_ISBLK(info.st_mode) ? "a block device"
                                             : nullptr;
  if (kind == nullptr) return true;
  std::fprintf(stderr, "krel-log %s: will not read %s: it is %s\n", command, path, kind);
  return false;
}
