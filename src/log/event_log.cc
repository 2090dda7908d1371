#include "log/event_log.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <vector>

#include "app/messages.h"
#include "log/record_counting.h"
#include "log/selection.h"
#include "log/shared_reading.h"
#include "stats/node_shares.h"
#include "time/system_time.h"

namespace {

constexpr uint32_t kDaySeconds = 86400;
constexpr size_t kBlockSize = size_t{512} << 10;  // one read(2) fills up to this much
constexpr size_t kSmallestBuffer = 4096;

// The mailer appends each record with one write(2), but while that write
// runs the file grows one page (4096 bytes or a multiple) at a time, so a
// reader can meet the end of the file inside the record. Only a record cut
// at a page boundary can be such a one: it is given up to about 100 ms to
// become whole before the log counts as damaged.
constexpr uint64_t kPageSize = 4096;
constexpr int kTailYields = 100;
constexpr int kTailWaits = kTailYields + 100;  // then 1 ms each

// Waits a moment for the rest of a record of which `cut` bytes lie at the
// file's end, `offset` bytes in; false when the end is final.
bool awaitTail(size_t cut, uint64_t offset, int& waits) {
  if (cut == 0 || offset % kPageSize != 0 || waits >= kTailWaits) return false;
  if (++waits <= kTailYields) {
    sched_yield();
  } else {
    const timespec pause{0, 1000000};
    nanosleep(&pause, nullptr);
  }
  return true;
}

// Reads and counts on this thread alone, from the file's offset after the
// bytes of `carry` to the file's end, through a buffer of `bufferSize`
// bytes (more than a record). Returns 0 when the log ends after a
// whole record, -1 (not yet reported) for a cut last record or a read error.
int readAlone(RunState& run, int fd, const ReadCarry& carry, size_t bufferSize) {
  std::unique_ptr<uint8_t[]> buffer(new uint8_t[bufferSize]);
  std::memcpy(buffer.get(), carry.bytes, carry.size);
  size_t used = carry.size;  // bytes in the buffer, from a record's start on
  uint64_t offset = carry.offset;
  int waits = 0;
  for (;;) {
    const ssize_t got = read(fd, buffer.get() + used, bufferSize - used);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return -1;
    if (got == 0) {
      if (used == 0) return 0;
      if (awaitTail(used, offset, waits)) continue;
      return -1;
    }
    used += static_cast<size_t>(got);
    offset += static_cast<uint64_t>(got);
    waits = 0;
    const uint8_t* rest = countRecords(run, buffer.get(), buffer.get() + used);
    used = static_cast<size_t>(buffer.get() + used - rest);
    std::memmove(buffer.get(), rest, used);
  }
}

// Logs smaller than this are read by the counting thread alone: a second
// one would take longer to start than it saves.
constexpr off_t kReadAheadFromBytes = off_t{4} << 20;

// Node threads pay from this many processors on, up to three of them: each
// one keeps a processor, the counting and the reading thread one each.
// Three keep up with the counting thread with 16,000 nodes; a fourth would
// mostly wait for it (bench/run, when the waits still spun for a while: CPU
// time a fifth to a quarter lower than with four, wall time the same).
constexpr long kSharedFromProcessors = 4;
constexpr long kMostAutoNodeThreads = 3;

// The processors this process may run on: those of its affinity mask
// where the system tells (taskset, a container's cpuset), else all online.
long availableProcessors() {
#if defined(__linux__)
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) return CPU_COUNT(&set);
#endif
  return sysconf(_SC_NPROCESSORS_ONLN);
}

// How the log is read: through a ring or not, and with how many node
// threads beside the counting thread.
struct ReadPlan {
  bool ring = false;
  int nodeThreads = 0;
};

ReadPlan planReading(ReadAhead readAhead, const struct stat& info, const ReadTuning& tuning) {
  const long processors = availableProcessors();
  const bool large = S_ISREG(info.st_mode) && info.st_size >= kReadAheadFromBytes;
  const int nodeThreads =
      tuning.nodeThreads > 0 ? std::min(tuning.nodeThreads, kMaxNodeThreads)
                             : static_cast<int>(std::clamp<long>(processors - 2, 1, kMostAutoNodeThreads));
  switch (readAhead) {
    case ReadAhead::kOff: return {false, 0};
    case ReadAhead::kOn: return {true, 0};
    case ReadAhead::kShared: return {true, nodeThreads};
    case ReadAhead::kAuto: break;
  }
  if (!large || processors < 2) return {false, 0};
  if (processors < kSharedFromProcessors) return {true, 0};
  return {true, nodeThreads};
}

// Reads the log from its start to its end in the way `plan` gives: first,
// with threads, as far as the file reaches then; the node threads' counts
// merged; then alone for whatever the mailer has appended meanwhile.
// Returns 0, or -1 (not yet reported) for a damaged log or a read error.
int readRecords(RunState& run, int fd, const ReadPlan& plan, size_t blockSize,
                size_t bufferSize) {
  ReadCarry carry;
  if (plan.ring) {
    std::vector<NodeShare> shares(static_cast<size_t>(plan.nodeThreads));
    for (NodeShare& share : shares) prepareNodeShare(share, run);
    const SharedEnd end = readShared(run, fd, blockSize, shares, &carry);
    // Without node threads the counting thread counted everything itself.
    if (end != SharedEnd::kNotStarted && !shares.empty()) mergeNodeShares(run, shares);
    if (end == SharedEnd::kReadError) return -1;
  }
  return readAlone(run, fd, carry, bufferSize);
}

}  // namespace

void computePeriod(RunState& run, Moment now) {
  using selection::crossesMidnight;
  using selection::onDate;
  const WorkWindow& window = run.workWindow;
  LocalDateTime today = toLocalTime(run.clock, now);
  Moment t0 = fromLocalTime(run.clock, onDate(today, window.start));
  Moment todayEnd = fromLocalTime(run.clock, onDate(today, window.end));
  // The day counts are signed 32-bit; their products wrap like the moments.
  uint32_t startDay = static_cast<uint32_t>(run.settings.startDay);
  uint32_t endDay = static_cast<uint32_t>(run.settings.endDay);
  run.lookbackStart = t0 - (startDay + 1) * kDaySeconds;
  run.periodStart = t0 - startDay * kDaySeconds;
  run.periodEnd = todayEnd - endDay * kDaySeconds;
  if (!crossesMidnight(window)) {
    run.lookbackStart += kDaySeconds;
    run.periodStart += kDaySeconds;
  }
}

bool selectEvent(RunState& run, Moment& time, uint32_t& duration) {
  return selection::selectEventInline(run, time, duration);
}

void selectRecord(RunState& run, uint8_t type, Moment time, uint32_t duration,
                  SessionInfo* info) {
  selection::selectRecordInline(run, type, time, duration, info);
}

int readEventLog(RunState& run) {
  return readEventLogAt(run, currentMoment());
}

int readEventLogAt(RunState& run, Moment now, ReadAhead readAhead, const ReadTuning& tuning) {
  const char* path = run.settings.logPath ? run.settings.logPath->c_str() : "";
  const int fd = open(path, O_RDONLY);
  // A folder opens on Linux but can never be read: it is no log.
  struct stat info;
  if (fd < 0 || fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
    if (fd >= 0) close(fd);
    printMessage("\nERROR: Can not open file %s\n", path);
    return -1;
  }
  computePeriod(run, now);
  prepareDayCounts(run, now);
  const size_t blockSize =
      std::min(tuning.blockSize > 0 ? tuning.blockSize : kBlockSize, kLargestBlock);
  // A small log is read alone through a buffer of about its size: a whole
  // block would cost more to set up than reading it does.
  const size_t bufferSize =
      S_ISREG(info.st_mode)
          ? std::clamp<size_t>(static_cast<size_t>(std::max<off_t>(info.st_size, 0)) + kLongestRecord,
                               kSmallestBuffer, kBlockSize)
          : kBlockSize;
  const int status =
      readRecords(run, fd, planReading(readAhead, info, tuning), blockSize, bufferSize);
  close(fd);
  if (status != 0) printMessage("\nERROR: Log file have invalid format\n");
  return status;
}
