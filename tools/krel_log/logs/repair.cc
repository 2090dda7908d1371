// krel-log repair LOG: moves a cut last record of LOG into LOG.cut and
// truncates LOG after its last whole record. The mailer must be stopped:
// a log that grows while repair runs is left alone.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "command/complain.h"
#include "logs/log_commands.h"
#include "log/record_reader.h"
#include "logs/log_shape.h"
#include "logs/log_text.h"
#include "command/output.h"

namespace {

constexpr size_t kBlockSize = 1 << 20;

// Where the whole records of a log end, and the bytes behind them.
struct LogEnd {
  unsigned long long wholeSize = 0;  // bytes of whole records from the start
  uint8_t cut[kLongestRecord] = {};  // the cut record's bytes
  size_t cutSize = 0;                // always less than one record
};

int fail(const char* what, const std::string& path) {
  complain("repair", kFileFailed, what, path.c_str(), std::strerror(errno));
  return 1;
}

// Walks the records of `fd` from its start in large blocks. A cut record can
// only be the last one: every record before it is whole by construction.
// Notes every record, and the cut, in `shape`.
bool findLogEnd(int fd, LogEnd* end, LogShape* shape) {
  RecordReader reader;
  openRecordReader(reader, fd, kBlockSize);
  const ReadEnd read = readAndVisit(reader, [&](const LogRecord& record, const uint8_t*, uint64_t offset) {
    noteRecord(*shape, offset, record);
    return true;
  });
  if (read == ReadEnd::kReadError) return false;
  end->wholeSize = reader.front;
  std::memcpy(end->cut, reader.buffer.get(), reader.used);
  end->cutSize = reader.used;
  noteTail(*shape, end->wholeSize, reader.buffer.get(), reader.used);
  return true;
}

// The mailer wrote to the log meanwhile: its end is no longer known.
void reportChanged(const std::string& path) {
  complain("repair", "%s changed while it was read; stop the mailer first", path.c_str());
}

bool writeAll(int fd, const uint8_t* bytes, size_t size) {
  while (size != 0) {
    ssize_t n = write(fd, bytes, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// Writes the cut bytes into a new file `cutPath` (never over an existing
// one) with the log's permission bits, and syncs it to disk.
int saveCut(const std::string& cutPath, const LogEnd& end, mode_t logMode) {
  int fd = open(cutPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, logMode & 0666);
  if (fd < 0 && errno == EEXIST) {
    complain("repair", "%s exists already; move it away first", cutPath.c_str());
    return 1;
  }
  if (fd < 0) return fail("cannot create", cutPath);
  bool ok = writeAll(fd, end.cut, end.cutSize) && fsync(fd) == 0;
  int error = errno;
  if (close(fd) != 0 && ok) {
    ok = false;
    error = errno;
  }
  if (ok && !syncFolderOf(cutPath)) {
    ok = false;
    error = errno;
  }
  if (!ok) {
    unlink(cutPath.c_str());
    errno = error;
    return fail("cannot write", cutPath);
  }
  return 0;
}

int repairLog(const std::string& path) {
  int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return fail("cannot open", path);
  struct stat before;
  if (fstat(fd, &before) != 0) {
    int status = fail("cannot read", path);
    close(fd);
    return status;
  }
  if (!S_ISREG(before.st_mode)) {
    complain("repair", "%s is not a regular file", path.c_str());
    close(fd);
    return 1;
  }
  LogEnd end;
  LogShape shape;
  if (!findLogEnd(fd, &end, &shape)) {
    int status = fail("cannot read", path);
    close(fd);
    return status;
  }
  // Any file walks as records; only a log may be cut.
  std::string reason;
  if (judgeLog(shape, &reason) != LogVerdict::Log) {
    complain("repair", kNotALog, path.c_str(), reason.c_str());
    close(fd);
    return 1;
  }
  if (end.cutSize == 0) {
    complain("repair", "%s is whole, nothing to do", path.c_str());
    close(fd);
    return 1;
  }
  const unsigned long long size = end.wholeSize + end.cutSize;
  struct stat now;
  if (fstat(fd, &now) != 0 || static_cast<unsigned long long>(before.st_size) != size ||
      now.st_size != before.st_size) {
    reportChanged(path);
    close(fd);
    return 1;
  }
  const std::string cutPath = path + ".cut";
  if (int status = saveCut(cutPath, end, before.st_mode); status != 0) {
    close(fd);
    return status;
  }
  // The cut bytes are safe in LOG.cut; only now may they leave the log.
  if (fstat(fd, &now) != 0 || now.st_size != before.st_size) {
    reportChanged(path);
    close(fd);
    unlink(cutPath.c_str());
    return 1;
  }
  if (ftruncate(fd, static_cast<off_t>(end.wholeSize)) != 0) {
    // The log still holds the cut bytes: a LOG.cut beside it would hold
    // them twice.
    int status = fail("cannot truncate", path);
    close(fd);
    unlink(cutPath.c_str());
    return status;
  }
  if (fsync(fd) != 0) {
    int status = fail("cannot sync", path);
    close(fd);
    return status;
  }
  close(fd);
  std::printf("krel-log repair: moved %zu bytes from byte %llu of %s to %s\n", end.cutSize,
              end.wholeSize, path.c_str(), cutPath.c_str());
  return 0;
}

int repairCommand(const Invocation& call) { return repairLog(call.operands[0]); }

}  // namespace

const CommandSpec kRepairCommand = {
    "repair",
    "LOG",
    1,
    1,
    "mend a log whose last record is cut (stop the mailer first)",
    "Moves the cut record at the end of LOG into the new file LOG.cut and\n"
    "truncates LOG after its last whole record. Stop the mailer first. Refuses,\n"
    "changing nothing, a whole log and an existing LOG.cut.\n",
    nullptr,
    0,
    repairCommand,
};
