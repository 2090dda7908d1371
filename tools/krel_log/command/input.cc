/*
 * Checks the file type behind a path with stat, which follows links, and refuses a device without
 * opening anything.
 */
#include "command/input.h"

#include <sys/stat.h>

#include <cstring>

#include "command/complain.h"
#include "run/input_file.h"

bool mayReadInput(const char* command, const char* path) {
  struct stat info;
  if (std::strcmp(path, "-") == 0 || stat(path, &info) != 0) return true;
  const char* kind = deviceKind(info.st_mode);
  if (kind == nullptr) return true;
  complain(command, "will not read %s: it is %s", path, kind);
  return false;
}
