// A library the end-to-end tests preload into krel and krel-log to see how
// they put a file in place: every fsync, fdatasync and rename the program
// makes is appended, as a line, to the file that KREL_TEST_SYNC_TRACE names,
// in the order they were made:
//
//   fsync PATH            (fdatasync PATH likewise; PATH the file's own, as
//                          /proc/self/fd gives it)
//   rename FROM TO
//
// and then done as the program asked. Without KREL_TEST_SYNC_TRACE nothing
// is written. With KREL_TEST_FAIL_FOLDER_SYNC set, an fsync of a folder
// fails with EIO, as on a disk that fails. It takes nothing but libc, so that it loads before a
// sanitizer's runtime too (which then has verify_asan_link_order=0), and
// into a 32-bit program as into a 64-bit one.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Appends one line; errno stays as the program left it.
void trace(const char* line, size_t size) {
  const char* path = std::getenv("KREL_TEST_SYNC_TRACE");
  if (path == nullptr || *path == '\0') return;
  const int saved = errno;
  const int fd = open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd >= 0) {
    if (write(fd, line, size) < 0) {
      // Nothing to do: the test sees the line missing.
    }
    close(fd);
  }
  errno = saved;
}

void traceSync(const char* call, int fd) {
  char link[64];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  char target[4096];
  const ssize_t size = readlink(link, target, sizeof target - 1);
  if (size < 0) return;
  target[size] = '\0';
  char line[4200];
  const int length = std::snprintf(line, sizeof line, "%s %s\n", call, target);
  if (length > 0 && static_cast<size_t>(length) < sizeof line) trace(line, static_cast<size_t>(length));
}

template <typename Function>
Function next(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" {

int fsync(int fd) {
  static const auto real = next<int (*)(int)>("fsync");
  traceSync("fsync", fd);
  struct stat info;
  if (std::getenv("KREL_TEST_FAIL_FOLDER_SYNC") != nullptr && fstat(fd, &info) == 0 &&
      S_ISDIR(info.st_mode)) {
    errno = EIO;
    return -1;
  }
  return real(fd);
}

int fdatasync(int fd) {
  static const auto real = next<int (*)(int)>("fdatasync");
  traceSync("fdatasync", fd);
  return real(fd);
}

int rename(const char* from, const char* to) {
  static const auto real = next<int (*)(const char*, const char*)>("rename");
  char line[8300];
  const int length = std::snprintf(line, sizeof line, "rename %s %s\n", from, to);
  if (length > 0 && static_cast<size_t>(length) < sizeof line) trace(line, static_cast<size_t>(length));
  return real(from, to);
}

}  // extern "C"
