#include "log/event_log.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>

#include "app/messages.h"
#include "log/block_ring.h"
#include "log/listing.h"
#include "log/node_readers.h"
#include "log/selection.h"
#include "log/stations.h"
#include "stats/accumulate.h"
#include "stats/node_shares.h"

namespace {

constexpr uint32_t kDaySeconds = 86400;
constexpr size_t kBlockSize = size_t{256} << 10;  // one read(2) fills up to this much

// The mailer appends each record with one write(2), but while that write
// runs the file grows one page (4096 bytes or a multiple) at a time, so a
// reader can meet the end of the file inside the record. Only a record cut
// at a page boundary can be such a one: it is given up to about 100 ms to
// become whole before the log counts as damaged.
constexpr uint64_t kPageSize = 4096;
constexpr int kTailYields = 100;
constexpr int kTailWaits = kTailYields + 100;  // then 1 ms each

// The log is read in large blocks; a record may straddle two of them, so
// the unread tail is moved to the front before the next block is appended.
// While a BlockRing reads ahead, the blocks are its own, each with the
// unread tail of the one before in front of it; from the end of the file
// on, the reader's own buffer takes over. NodeReaders may count the
// sessions' nodes from the same ring meanwhile: they are merged into the
// run where the ring ends, before any record after it is counted.
struct LogReader {
  int fd = -1;
  uint8_t* data = nullptr;    // the bytes being read: a block of the ring, or `own`
  std::unique_ptr<uint8_t[]> own;  // kBlockSize bytes
  BlockRing* ring = nullptr;  // reading ahead while not null
  size_t pos = 0;  // first unread byte
  size_t end = 0;  // one past the last byte read
  bool atEnd = false;  // read(2) gave 0 or failed: the log ends here
  uint64_t offset = 0;  // bytes read from the file so far
  int tailWaits = 0;    // waits for the record cut at the current end
  RunState* run = nullptr;
  NodeReaders* nodes = nullptr;  // counting the nodes and series while not null
  ShareLists lists;              // for them
  bool redo = false;  // their merge was refused: the counts are incomplete

  ~LogReader() {
    if (nodes != nullptr) {
      haltBlockRing(ring);
      abandonNodeReaders(nodes, *run);
    }
    stopBlockRing(ring);
  }

  // Waits a moment for the rest of a record cut at a page boundary; false
  // when the end is final.
  bool awaitTail() {
    if (end == 0 || offset % kPageSize != 0 || tailWaits >= kTailWaits) return false;
    if (++tailWaits <= kTailYields) {
      sched_yield();
    } else {
      const timespec pause{0, 1000000};
      nanosleep(&pause, nullptr);
    }
    return true;
  }

  size_t available() const { return end - pos; }

  // Takes blocks from the ring until at least `wanted` (no more than
  // kBlockHeadroom) bytes are available. When the ring ends, the unread
  // bytes move to the reader's own buffer; false when the log ends there.
  bool fillFromRing(size_t wanted) {
    while (available() < wanted) {
      uint8_t* block = nullptr;
      size_t size = 0;
      const BlockEnd got = takeBlock(ring, 0, &block, &size);
      const size_t tail = available();
      if (got == BlockEnd::kData) {
        if (lists.ring != nullptr) lists.next(block);
        if (data != own.get()) handBackBlock(ring, 0);
        data = block - kBlockHeadroom;
        pos = kBlockHeadroom - tail;
        end = kBlockHeadroom + size;
        offset += size;
        tailWaits = 0;
        continue;
      }
      std::memmove(own.get(), data + pos, tail);
      data = own.get();
      pos = 0;
      end = tail;
      if (lists.ring != nullptr) {
        lists.publish();
        endLists(ring);
        lists.ring = nullptr;
      }
      if (nodes != nullptr) {
        redo = !finishNodeReaders(nodes, *run);
        nodes = nullptr;
      }
      stopBlockRing(ring);
      ring = nullptr;
      if (redo) {
        atEnd = true;
        return false;
      }
      // As a read(2) that gave 0 or failed would end it below.
      if (got == BlockEnd::kReadError || !awaitTail()) {
        atEnd = true;
        return false;
      }
      return true;
    }
    return true;
  }

  // Makes at least `wanted` bytes available unless the log ends first.
  // Returns the number available afterwards.
  size_t fill(size_t wanted) {
    if (available() >= wanted || atEnd) return available();
    if (ring != nullptr && (!fillFromRing(wanted) || available() >= wanted)) return available();
    std::memmove(own.get(), data + pos, available());
    data = own.get();
    end -= pos;
    pos = 0;
    while (end < wanted) {
      ssize_t n = read(fd, data + end, kBlockSize - end);
      if (n > 0) {
        end += static_cast<size_t>(n);
        offset += static_cast<uint64_t>(n);
        tailWaits = 0;
      } else if (n < 0 && errno == EINTR) {
        continue;
      } else if (n == 0 && awaitTail()) {
        continue;
      } else {
        atEnd = true;  // end of file, or a read error treated as the end
        break;
      }
    }
    return available();
  }
};

// Below this many nodes their memory stays in the processor's caches and
// prefetch hints would only cost time.
constexpr int32_t kPrefetchFromNodes = 1024;

// Hints the node memory of the sessions among the whole records that begin
// at `pos` (up to kPrefetchBatch of them), read ahead in the buffer, so that
// the memory of their nodes arrives together. Returns the offset after the last
// record looked at.
size_t prefetchAhead(const RunState& run, const LogReader& reader, size_t pos) {
  NodeAddress addresses[kPrefetchBatch];
  int count = 0;
  const uint8_t* data = reader.data;
  for (int n = 0; n < kPrefetchBatch && reader.end - pos >= kHeaderSize; ++n) {
    const uint8_t type = data[pos + 4];
    const size_t size = kHeaderSize + payloadSize(type);
    if (reader.end - pos < size) break;
    if (type == Incoming || type == Outgoing) {
      addresses[count++] = addressOfKey(readSessionKey(data + pos + kHeaderSize));
    }
    pos += size;
  }
  prefetchSessions(run, addresses, count);
  return pos;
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
  return readEventLogAt(run, static_cast<Moment>(std::time(nullptr)));
}

namespace {

// Decodes the whole record at `header`, hands it to the selection and
// returns its size.
inline size_t handleRecord(RunState& run, ShareLists& lists, const uint8_t* header) {
  using selection::selectRecordInline;
  const uint8_t type = header[4];
  const uint8_t* payload = header + kHeaderSize;
  const Moment time = readU32(header);
  if (run.sharedCounting) {
    // NodeReaders count the rest.
    Moment start = time;
    uint32_t duration = recordDuration<false>(header, type);
    if (selection::selectEventInline(run, start, duration)) {
      StationCounts counts = takeStationCounts(run);
      countStationEvent(run, counts, type, start, duration);
      putStationCounts(run, counts);
      lists.add(type, header);
    }
  } else if (type == Incoming || type == Outgoing) {
    SessionInfo info = decodeSession(payload);
    selectRecordInline(run, type, time, info.duration, &info);
  } else if (type == Mark || type == ByteMark) {
    selectRecordInline(run, type, time, 0, nullptr);
  } else {
    selectRecordInline(run, type, time, readU32(payload), nullptr);
  }
  return kHeaderSize + payloadSize(type);
}

// handleRecord while NodeReaders count the nodes and the series, for a
// record with kLongestRecord bytes after its start in the buffer: four
// bytes are read where a short record has none.
inline size_t handleStationRecord(RunState& run, StationCounts& counts, ShareLists& lists,
                                  const uint8_t* header) {
  const uint8_t type = header[4];
  Moment start = readU32(header);
  uint32_t duration = recordDuration<true>(header, type);
  if (selection::selectEventInline(run, start, duration)) {
    countStationEvent(run, counts, type, start, duration);
    lists.addWhole(type, header);
  }
  return kHeaderSize + payloadSize(type);
}

// Hands every record that starts before `whole` (all of them whole in the
// buffer) to the selection; returns the offset after the last. The whole
// per-record path is compiled into this one loop.
#if defined(__GNUC__)
__attribute__((flatten))
#endif
size_t handleWholeRecords(RunState& run, ShareLists& lists, const uint8_t* data, size_t pos,
                          size_t whole) {
  if (run.sharedCounting) {
    StationCounts counts = takeStationCounts(run);
    ShareLists local = lists;
    while (pos < whole) pos += handleStationRecord(run, counts, local, data + pos);
    lists = local;
    putStationCounts(run, counts);
    return pos;
  }
  while (pos < whole) pos += handleRecord(run, lists, data + pos);
  return pos;
}

// Logs smaller than this are read by the counting thread alone: a second
// one would take longer to start than it saves.
constexpr off_t kReadAheadFromBytes = off_t{4} << 20;

// Node threads pay from this many processors on.
constexpr long kSharedFromProcessors = 4;

// Threads that count nodes beside `stations` counting threads, for a
// machine with `processors`: each counting thread keeps one, and one
// counting thread keeps one more for its reading thread, with which more
// than four node threads would only wait for it.
int nodeThreadsFor(long processors, int stations) {
  if (stations == 1) return static_cast<int>(std::clamp<long>(processors - 2, 1, 4));
  return static_cast<int>(std::clamp<long>(processors - stations, 1, kMaxNodeReaders));
}

// Counting threads for a machine with `processors` (kStationsFromProcessors
// at least): one per three, up to kMaxStations.
int stationsFor(long processors) {
  return static_cast<int>(std::clamp<long>(processors / 3, 2, kMaxStations));
}

// How the log is read: a ring reading ahead or not, and how many threads
// count the sessions' nodes beside the counting thread.
struct ReadPlan {
  bool ring = false;
  int nodeThreads = 0;
  int stations = 1;  // counting threads (countOnStations from 2) while node threads count
};

// Several counting threads pay from this many processors on.
constexpr long kStationsFromProcessors = 8;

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

ReadPlan planReading(ReadAhead readAhead, const struct stat& info, const ReadTuning& tuning) {
  const long processors = availableProcessors();
  const bool large = S_ISREG(info.st_mode) && info.st_size >= kReadAheadFromBytes;
  const int stations =
      tuning.stations > 0 ? std::min(tuning.stations, kMaxStations)
      : readAhead == ReadAhead::kAuto && processors >= kStationsFromProcessors ? stationsFor(processors)
                                                                               : 1;
  const int nodeThreads = tuning.nodeThreads > 0 ? std::min(tuning.nodeThreads, kMaxNodeReaders)
                                                 : nodeThreadsFor(processors, stations);
  switch (readAhead) {
    case ReadAhead::kOff: return {false, 0};
    case ReadAhead::kOn: return {true, 0};
    // Counting again from the start (kRedo) needs a regular file.
    case ReadAhead::kShared: return {true, S_ISREG(info.st_mode) ? nodeThreads : 0, stations};
    case ReadAhead::kAuto: break;
  }
  if (!large || processors < 2) return {false, 0};
  if (processors < kSharedFromProcessors) return {true, 0};
  return {true, nodeThreads, stations};
}

// Reads the records from the file's current offset to its end. Returns 0,
// -1 for a damaged log (not yet reported), or kRedo when the node counts
// of NodeReaders had to be given up: nothing is counted right then.
constexpr int kRedo = 1;

int readRecords(RunState& run, int fd, const ReadPlan& plan, size_t blockSize) {
  LogReader reader;
  reader.fd = fd;
  reader.run = &run;
  reader.own.reset(new uint8_t[kBlockSize]);
  reader.data = reader.own.get();
  // Several counting threads read the blocks themselves (a regular file,
  // as node threads need).
  const bool severalStations = plan.nodeThreads > 0 && plan.stations > 1;
  if (plan.ring) {
    const int consumers = 1 + plan.nodeThreads;
    reader.ring = severalStations ? openBlockRing(fd, blockSize, consumers, plan.nodeThreads)
                                  : startBlockRing(fd, blockSize, consumers, plan.nodeThreads);
  }
  if (reader.ring != nullptr && plan.nodeThreads > 0) {
    reader.nodes = startNodeReaders(run, reader.ring, plan.nodeThreads);
    if (reader.nodes != nullptr) {
      reader.lists.ring = reader.ring;
      reader.lists.shares = plan.nodeThreads;
    }
  }
  if (reader.ring != nullptr && severalStations) {
    StationLeftover left;
    if (reader.nodes != nullptr &&
        countOnStations(run, reader.ring, blockSize, plan.stations, plan.nodeThreads, &left)) {
      // The blocks have ended; what follows their last whole record is
      // read on as after a block of this thread's own.
      if (left.frame != nullptr) {
        reader.data = const_cast<uint8_t*>(left.frame);
        reader.pos = left.pos;
        reader.end = left.end;
      }
      reader.offset = left.bytes;
    } else {
      // Nothing was read: the log is read alone.
      haltBlockRing(reader.ring);
      abandonNodeReaders(reader.nodes, run);
      reader.nodes = nullptr;
      stopBlockRing(reader.ring);
      reader.ring = nullptr;
      reader.lists.ring = nullptr;
    }
  }
  int status = 0;
  for (;;) {
    if (reader.available() >= kLongestRecord) {
      // Every record that starts before `whole` lies wholly in the buffer.
      size_t whole = reader.end - kLongestRecord + 1;
      if (run.nodeCount >= kPrefetchFromNodes) {
        whole = std::min(whole, prefetchAhead(run, reader, reader.pos));
      }
      reader.pos = handleWholeRecords(run, reader.lists, reader.data, reader.pos, whole);
      continue;
    }
    // Near the end of the buffer: read on before each record.
    size_t got = reader.fill(kHeaderSize);
    if (reader.redo) return kRedo;
    if (got == 0) break;  // clean end after a whole record
    if (got < kHeaderSize) {
      status = -1;
      break;
    }
    const size_t size = kHeaderSize + payloadSize(reader.data[reader.pos + 4]);
    got = reader.fill(size);
    if (reader.redo) return kRedo;
    if (got < size) {
      status = -1;
      break;
    }
    if (reader.available() >= kLongestRecord) continue;  // back to whole records
    reader.pos += handleRecord(run, reader.lists, reader.data + reader.pos);
  }
  return status;
}

}  // namespace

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
  const size_t blockSize =
      std::min(tuning.blockSize > 0 ? tuning.blockSize : kBlockSize, kLargestListedBlock);
  ReadPlan plan = planReading(readAhead, info, tuning);
  int status = readRecords(run, fd, plan, blockSize);
  if (status == kRedo) {
    // Counted again from the first record, on this thread alone. Only a
    // regular file is read so, and it can go back to its start.
    clearCounts(run);
    plan.nodeThreads = 0;
    status = lseek(fd, 0, SEEK_SET) == 0 ? readRecords(run, fd, plan, blockSize) : 0;
  }
  close(fd);
  if (status != 0) printMessage("\nERROR: Log file have invalid format\n");
  return status;
}
