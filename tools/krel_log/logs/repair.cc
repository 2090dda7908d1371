// krel-log repair LOG: moves a cut last record of LOG into LOG.cut and
// truncates LOG after its last whole record. The mailer must be stopped:
// a log that grows while repair runs is left alone.
#include <fcntl.h>
#include <signal.h>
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
#include "log/log_shape.h"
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

// Writes the cut bytes whole into the temporary of LOG.cut, a new file
// with the log's permission bits (less the umask); LOG.cut itself is not
// there yet. A signal, or a file-size limit, meanwhile removes the
// temporary and leaves the log as it was. Returns false after a message.
bool writeCut(const std::string& cutPath, const LogEnd& end, mode_t logMode, OutputFile* out) {
  struct stat existing;
  if (lstat(cutPath.c_str(), &existing) == 0) {
    complain("repair", "%s exists already; move it away first", cutPath.c_str());
    return false;
  }
  if (!openOutput("repair", cutPath.c_str(), OutputRules{}, out)) return false;
  out->pending.mode &= static_cast<int>(logMode & 0666);
  // Flushed before the signals are held: a file-size limit ends the run,
  // or fails the write, while only the temporary exists.
  if (std::fwrite(end.cut, 1, end.cutSize, out->stream) == end.cutSize &&
      std::fflush(out->stream) == 0) {
    return true;
  }
  commitOutput(out);  // sees the stream's error: says so, removes the temporary
  return false;
}

// Signals held while LOG.cut is put in place and the log is cut, so that
// the two happen both or neither: a signal that comes meanwhile ends the
// run once the log is cut (SIGKILL alone may leave LOG.cut beside an
// uncut log).
struct HeldSignals {
  sigset_t before;
};

void holdSignals(HeldSignals* held) {
  sigset_t all;
  sigfillset(&all);
  sigprocmask(SIG_BLOCK, &all, &held->before);
}

void releaseSignals(const HeldSignals& held) { sigprocmask(SIG_SETMASK, &held.before, nullptr); }

// Puts the written LOG.cut in place and truncates the log after its whole
// records; on a failure LOG.cut is gone again and the log as it was.
int cutLog(int fd, const std::string& path, const LogEnd& end, const struct stat& before,
           OutputFile* out) {
  const std::string& cutPath = out->path;
  struct stat now;
  if (fstat(fd, &now) != 0 || now.st_size != before.st_size) {
    discardOutput(out);
    reportChanged(path);
    return 1;
  }
  if (!commitOutput(out)) return 1;
  // The cut bytes are safe in LOG.cut; only now may they leave the log.
  if (fstat(fd, &now) != 0 || now.st_size != before.st_size) {
    reportChanged(path);
    unlink(cutPath.c_str());
    return 1;
  }
  if (ftruncate(fd, static_cast<off_t>(end.wholeSize)) != 0) {
    // The log still holds the cut bytes: a LOG.cut beside it would hold
    // them twice.
    int status = fail("cannot truncate", path);
    unlink(cutPath.c_str());
    return status;
  }
  if (fsync(fd) != 0) return fail("cannot sync", path);
  return 0;
}

// Only a regular file is a log to mend.
void reportNotRegular(const std::string& path) {
  complain("repair", "%s is not a regular file", path.c_str());
}

// A device or a FIFO is refused before it is opened: a device may change
// when it is opened for writing. (A directory is left to the open, which
// says why it fails.)
bool mayOpen(const std::string& path) {
  struct stat info;
  if (stat(path.c_str(), &info) != 0) return true;
  if (!S_ISCHR(info.st_mode) && !S_ISBLK(info.st_mode) && !S_ISFIFO(info.st_mode)) return true;
  reportNotRegular(path);
  return false;
}

int repairLog(const std::string& path) {
  if (!mayOpen(path)) return 1;
  int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return fail("cannot open", path);
  struct stat before;
  if (fstat(fd, &before) != 0) {
    int status = fail("cannot read", path);
    close(fd);
    return status;
  }
  if (!S_ISREG(before.st_mode)) {
    reportNotRegular(path);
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
  OutputFile out;
  if (!writeCut(cutPath, end, before.st_mode, &out)) {
    close(fd);
    return 1;
  }
  HeldSignals held;
  holdSignals(&held);
  const int status = cutLog(fd, path, end, before, &out);
  close(fd);
  if (status == 0) {
    std::printf("krel-log repair: moved %zu bytes from byte %llu of %s to %s\n", end.cutSize,
                end.wholeSize, path.c_str(), cutPath.c_str());
  }
  releaseSignals(held);
  return status;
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
