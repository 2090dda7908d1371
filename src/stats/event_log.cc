#include "stats/event_log.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "log/record_reader.h"
#include "log/selection.h"
#include "run/input_file.h"
#include "run/message_texts.h"
#include "run/messages.h"
#include "stats/accumulate.h"
#include "stats/day_counts.h"
#include "stats/log_notes.h"
#include "stats/pieces.h"
#include "stats/record_counting.h"
#include "time/system_time.h"

namespace {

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

// Where a reading that did not reach a whole end stopped: at a read error
// (errno's `error`), or at a record cut after `cut` bytes at `offset`.
struct LogDamage {
  bool readError = false;
  int error = 0;
  uint64_t offset = 0;
  size_t cut = 0;
};

bool readFailed(LogDamage* damage) {
  damage->readError = true;
  damage->error = errno;
  return false;
}

// Reads and counts on this thread alone, from the file's offset `from`
// (where a record begins) to the file's end, through a buffer of
// `bufferSize` bytes (more than a record). True when the log ends after a
// whole record; false (not yet reported) for a cut last record or a read
// error, as `damage` tells.
bool readAlone(Counting& counting, int fd, uint64_t from, size_t bufferSize, LogDamage* damage) {
  RecordReader reader;
  openRecordReader(reader, fd, bufferSize);
  reader.front = from;
  int waits = 0;
  for (;;) {
    const uint64_t before = readOffset(reader);
    const ReadEnd end = readAndWalk(reader, [&](const uint8_t* p, const uint8_t* limit) {
      return countRecords(counting, p, limit, limit);
    });
    if (end != ReadEnd::kEndOfFile) return readFailed(damage);
    if (reader.used == 0) return true;
    if (readOffset(reader) != before) waits = 0;
    if (!awaitTail(reader.used, readOffset(reader), waits)) {
      damage->offset = reader.front;
      damage->cut = reader.used;
      return false;
    }
  }
}

// Counts the log from its start to its end: first, in pieces where the
// plan takes them, the bytes the file holds now; then alone whatever
// follows (what the mailer appends meanwhile, and a record cut at the
// end). False (not yet reported) for a damaged log or a read error, as
// `damage` tells.
bool countWholeLog(Counting& counting, int fd, const struct stat& info, const ReadTuning& tuning,
                   size_t bufferSize, LogDamage* damage) {
  const int pieces = planPieces(info, tuning);
  uint64_t from = 0;
  if (pieces > 1) {
    const uint64_t size = static_cast<uint64_t>(std::max<off_t>(info.st_size, 0));
    const RangeEnd end = readInPieces(counting, fd, size, pieces, tuning);
    if (end.failed) return readFailed(damage);
    from = end.offset;
    if (lseek(fd, static_cast<off_t>(from), SEEK_SET) < 0) return readFailed(damage);
  }
  return readAlone(counting, fd, from, bufferSize, damage);
}

}  // namespace

void computePeriod(RunSettings& settings, LocalClock& clock, Moment now) {
  using selection::onDate;
  const WorkWindow& window = settings.workWindow;
  LocalDateTime today = toLocalTime(clock, now);
  Moment t0 = fromLocalTime(clock, onDate(today, window.start));
  Moment todayEnd = fromLocalTime(clock, onDate(today, window.end));
  // The day counts are signed 32-bit; their products wrap like the moments.
  uint32_t startDay = static_cast<uint32_t>(settings.startDay);
  uint32_t endDay = static_cast<uint32_t>(settings.endDay);
  settings.lookbackStart = t0 - (startDay + 1) * kDaySeconds;
  settings.periodStart = t0 - startDay * kDaySeconds;
  settings.periodEnd = todayEnd - endDay * kDaySeconds;
  if (!crossesMidnight(window)) {
    settings.lookbackStart += kDaySeconds;
    settings.periodStart += kDaySeconds;
  }
}

LogReadResult readEventLog(RunSettings& settings, LocalClock& clock, RunCounts& counts,
                           MessageSink& messages) {
  return readEventLogAt(settings, clock, counts, messages, currentMoment());
}

LogReadResult readEventLogAt(RunSettings& settings, LocalClock& clock, RunCounts& counts,
                             MessageSink& messages, Moment now, const ReadTuning& tuning) {
  const char* path = settings.logPath ? settings.logPath->c_str() : "";
  const OpenedInput input = openInput(path);
  const int fd = input.fd;
  struct stat info;
  OpenedInput failed = input;
  if (fd >= 0 && fstat(fd, &info) != 0) failed.error = errno;
  if (fd < 0 || failed.error != 0) {
    if (fd >= 0) close(fd);
    printMessage(messages, message::kLogNotOpened, path);
    printNote(messages, message::kNoteCannotOpen, "LOGFILE", path, refusalOf(failed).text);
    return LogReadResult::kNotOpened;
  }
  noteCompressedLog(messages, path, fd);
  // A file of another kind gets that note alone: the others would speak
  // of its bytes as of records.
  const bool notLog = noteNotLog(messages, path, fd);
  computePeriod(settings, clock, now);
  noteEmptyPeriod(messages, settings, clock);
  prepareDayCounts(counts.days, settings, clock, now);
  Counting counting{settings, clock, counts, messages, false, 0, {}};
  // A small log is read alone through a buffer of about its size: a whole
  // block would cost more to set up than reading it does.
  const size_t logSize = static_cast<size_t>(std::max<off_t>(info.st_size, 0));
  const size_t bufferSize =
      S_ISREG(info.st_mode) ? std::clamp<size_t>(logSize + kLongestRecord, kSmallestBuffer, kBlockSize)
                            : kBlockSize;
  const size_t tunedBuffer =
      tuning.bufferSize > 0 ? std::max(tuning.bufferSize, kLongestRecord) : bufferSize;
  LogDamage damage;
  const bool whole = countWholeLog(counting, fd, info, tuning, tunedBuffer, &damage);
  close(fd);
  if (!whole) {
    printMessage(messages, message::kLogInvalid);
    if (damage.readError) {
      printNote(messages, message::kNoteCannotRead, "LOGFILE", path, std::strerror(damage.error));
    } else if (!notLog) {
      noteCutRecord(messages, path, damage.offset, damage.cut);
    }
    return LogReadResult::kInvalid;
  }
  if (!notLog) {
    noteDaysNotHeld(messages, settings, clock, counting.seen, now);
    noteNoEvent(messages, settings, clock, counting.seen);
  }
  return LogReadResult::kRead;
}
