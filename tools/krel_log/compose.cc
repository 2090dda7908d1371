// krel-log compose TEXT OUT: the log that a text form describes.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "commands.h"
#include "log_text.h"

namespace {

// Writes the whole log beside `out` first and renames it into place, so
// that a failure never leaves a half-written log at `out`.
bool writeLog(const char* out, const std::vector<uint8_t>& bytes) {
  std::string temp = std::string(out) + ".XXXXXX";
  int fd = mkstemp(temp.data());
  if (fd < 0) {
    std::fprintf(stderr, "krel-log compose: cannot create %s: %s\n", temp.c_str(),
                 std::strerror(errno));
    return false;
  }
  // mkstemp gives 0600; a log should get the usual mode of a new file.
  mode_t mask = umask(0);
  umask(mask);
  bool ok = fchmod(fd, 0666 & ~mask) == 0;
  size_t done = 0;
  while (ok && done < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) done += static_cast<size_t>(n);
  }
  ok = close(fd) == 0 && ok;
  ok = ok && std::rename(temp.c_str(), out) == 0;
  if (!ok) {
    std::fprintf(stderr, "krel-log compose: cannot write %s: %s\n", out, std::strerror(errno));
    unlink(temp.c_str());
  }
  return ok;
}

}  // namespace

int composeCommand(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: krel-log compose TEXT OUT\n", stdout);
    return 2;
  }
  FILE* text = std::fopen(argv[1], "r");
  if (text == nullptr) {
    std::fprintf(stderr, "krel-log compose: cannot open %s: %s\n", argv[1],
                 std::strerror(errno));
    return 1;
  }
  std::vector<uint8_t> bytes;
  std::string error;
  bool ok = true;
  char* line = nullptr;
  size_t capacity = 0;
  for (long number = 1; getline(&line, &capacity, text) >= 0; ++number) {
    if (!parseLine(line, bytes, error)) {
      std::fprintf(stderr, "line %ld: %s\n", number, error.c_str());
      ok = false;
    }
  }
  if (std::ferror(text)) {
    std::fprintf(stderr, "krel-log compose: cannot read %s\n", argv[1]);
    ok = false;
  }
  std::free(line);
  std::fclose(text);
  if (!ok) return 1;
  return writeLog(argv[2], bytes) ? 0 : 1;
}
