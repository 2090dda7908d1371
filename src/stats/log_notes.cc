/*
 * Checks the log's first bytes, the period and what the reading saw, and prints a note for each
 * condition that would explain a poor or empty report. readEventLogAt runs the checks of the
 * file's head and of the empty period before it counts records. The checks that take RecordsSeen
 * run after a whole reading, and the one for a cut record after a damaged one. The counts are not
 * touched here. The verdict of noteNotLog goes back to the caller, which then holds back the notes
 * that speak of records.
 */
#include "stats/log_notes.h"

#include <unistd.h>

#include <cstdio>
#include <algorithm>
#include <cstring>

#include <string>

#include "log/log_format.h"
#include "log/log_shape.h"
#include "log/record.h"
#include "run/message_texts.h"

namespace {

// A moment as the note gives it: local "YYYY-MM-DD HH:MM".
struct MomentText {
  char text[40];
};
// Returned by value, so the text of a temporary lives until the printNote call that uses it has
// ended.
MomentText momentText(LocalClock& clock, Moment moment) {
  const LocalDateTime local = toLocalTime(clock, moment);
  MomentText out;
  std::snprintf(out.text, sizeof out.text, "%04d-%02d-%02d %02d:%02d", local.year, local.month,
                local.day, local.hour, local.minute);
  return out;
}

// A moment's local date as the note gives it: "YYYY-MM-DD".
struct DateText {
  char text[24];
};
DateText dateText(LocalClock& clock, Moment moment) {
  const LocalDateTime local = toLocalTime(clock, moment);
  DateText out;
  std::snprintf(out.text, sizeof out.text, "%04d-%02d-%02d", local.year, local.month, local.day);
  return out;
}

const char* logPathOf(const RunSettings& settings) {
  return settings.logPath ? settings.logPath->c_str() : "";
}

}  // namespace

// The length is kept beside each magic because the xz one holds a zero byte and the shorter ones
// are padded with zeros. A head shorter than a magic cannot match it, and null means that none
// matched.
const char* compressorOf(const uint8_t* head, size_t size) {
  static const struct {
    const char* name;
    uint8_t magic[6];
    size_t length;
  } kMagics[] = {
      {"gzip", {0x1F, 0x8B}, 2},
      {"xz", {0xFD, '7', 'z', 'X', 'Z', 0x00}, 6},
      {"zstd", {0x28, 0xB5, 0x2F, 0xFD}, 4},
      {"bzip2", {'B', 'Z', 'h'}, 3},
  };
  for (const auto& magic : kMagics) {
    if (size >= magic.length && std::memcmp(head, magic.magic, magic.length) == 0) {
      return magic.name;
    }
  }
  return nullptr;
}

void noteCompressedLog(MessageSink& messages, const char* path, int fd) {
  uint8_t head[6];
  // pread leaves the file offset where it was, so the counting afterwards still starts at the
  // first byte. An empty file, or an input that cannot seek, such as a pipe, gets no note.
  const ssize_t got = pread(fd, head, sizeof head, 0);
  if (got <= 0) return;
  const char* compressor = compressorOf(head, static_cast<size_t>(got));
  if (compressor != nullptr) printNote(messages, message::kNoteCompressedLog, path, compressor, path);
}

void noteEmptyPeriod(MessageSink& messages, const RunSettings& settings, LocalClock& clock) {
  if (settings.periodStart < settings.periodEnd) return;
  printNote(messages, message::kNoteEmptyPeriod, momentText(clock, settings.periodStart).text,
            momentText(clock, settings.periodEnd).text, settings.startDay, settings.endDay);
}

void noteNoEvent(MessageSink& messages, const RunSettings& settings, LocalClock& clock,
                 const RecordsSeen& seen) {
  // An empty period has its own note already, from noteEmptyPeriod.
  if (settings.periodStart >= settings.periodEnd || seen.inPeriod != 0) return;
  printNote(messages, message::kNoteNoEvent, logPathOf(settings),
            momentText(clock, settings.periodStart).text,
            momentText(clock, settings.periodEnd).text);
}

bool noteNotLog(MessageSink& messages, const char* path, int fd) {
  std::string sample(kShapeSample, '\0');
  const ssize_t got = pread(fd, sample.data(), sample.size(), 0);
  if (got <= 0) return false;
  const auto* const head = reinterpret_cast<const uint8_t*>(sample.data());
  const uint8_t* const limit = head + got;
  // noteCompressedLog has spoken of such a file already; false here means only that this note was
  // not given.
  if (compressorOf(head, static_cast<size_t>(got)) != nullptr) return false;
  LogShape shape;
  const uint8_t* rest = walkRecords(head, limit, [&](const LogRecord& record, const uint8_t* at) {
    noteRecord(shape, static_cast<uint64_t>(at - head), record);
    return true;
  });
  // A sample that ends before the file does ends inside a record of it,
  // shorter than one: the tail's rule holds only for a whole file.
  noteTail(shape, static_cast<uint64_t>(rest - head), rest, static_cast<size_t>(limit - rest));
  std::string reason;
  if (judgeLog(shape, &reason) != LogVerdict::NotLog) return false;
  printNote(messages, message::kNoteNotLog, path, reason.c_str());
  return true;
}

void noteDaysNotHeld(MessageSink& messages, const RunSettings& settings, LocalClock& clock,
                     const RecordsSeen& seen, Moment now) {
  if (!seen.any || settings.periodStart >= settings.periodEnd) return;
  // Window k runs from start + k days for `length` seconds, k below
  // `windows`; moments as seconds from the period's start.
  constexpr int64_t kDay = kDaySeconds;
  const Moment start = settings.periodStart;
  // Widened before subtracting, so that moments before the period's start come out negative
  // instead of wrapping.
  const int64_t span = int64_t{settings.periodEnd} - start;
  // The last window may be shorter than a day. With a span of 208800 this gives 3 windows of 36000
  // seconds; a span of exactly 259200 gives 3 of 86400, where without the -1 it would give a
  // fourth of length 0.
  const int64_t windows = (span - 1) / kDay + 1;
  const int64_t length = span - (windows - 1) * kDay;
  const auto windowStart = [&](int64_t k) { return static_cast<Moment>(start + k * kDay); };
  const auto since = [&](Moment moment) { return int64_t{moment} - start; };
  // Before the earliest record: the windows that end before it begins.
  const int64_t first = since(seen.earliest);
  // Rounded up: with length 36000 and a first record at 100000, (64000 + 86399) / 86400 = 1, so
  // only window 0 is missing, as window 1 runs until 122400.
  const int64_t before = first > length ? std::min(windows, (first - length + kDay - 1) / kDay) : 0;
  if (before > 0) {
    printNote(messages, message::kNoteLogBegins, logPathOf(settings),
              momentText(clock, seen.earliest).text, momentText(clock, start).text,
              dateText(clock, windowStart(0)).text, dateText(clock, windowStart(before - 1)).text);
  }
  if (before == windows) return;
  // After the latest record: the windows that begin after it and are over.
  const int64_t last = since(seen.latest);
  // A last record at 100000 gives 100000 / 86400 + 1 = 2, the first window that begins after it.
  // Starting no lower than `before` keeps a day out of both notes.
  const int64_t from = std::max(before, last < 0 ? 0 : last / kDay + 1);
  const int64_t over = since(now) - length;
  // The negative case is apart because division rounds toward zero and would count window 0 as
  // over while it still runs.
  const int64_t to = over < 0 ? -1 : std::min(windows - 1, over / kDay);
  if (from > to) return;
  printNote(messages, message::kNoteLogEnds, logPathOf(settings),
            momentText(clock, seen.latest).text, momentText(clock, settings.periodEnd).text,
            dateText(clock, windowStart(from)).text, dateText(clock, windowStart(to)).text);
}

void noteCutRecord(MessageSink& messages, const char* path, uint64_t offset, size_t cut) {
  // A cut of exactly kHeaderSize bytes has its header whole, so it counts as cut in the payload.
  printNote(messages, message::kNoteDamagedLog, path, static_cast<unsigned long long>(offset),
            cut < kHeaderSize ? "header" : "payload", cut);
}
