#include "stats/log_notes.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "log/log_format.h"
#include "run/message_texts.h"

namespace {

// A moment as the note gives it: local "YYYY-MM-DD HH:MM".
struct MomentText {
  char text[40];
};
MomentText momentText(LocalClock& clock, Moment moment) {
  const LocalDateTime local = toLocalTime(clock, moment);
  MomentText out;
  std::snprintf(out.text, sizeof out.text, "%04d-%02d-%02d %02d:%02d", local.year, local.month,
                local.day, local.hour, local.minute);
  return out;
}

const char* logPathOf(const RunSettings& settings) {
  return settings.logPath ? settings.logPath->c_str() : "";
}

}  // namespace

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
                 const RunCounts& counts) {
  // Whatever was counted: a session, a day, a dial, an answer, busy or
  // online time (a mark alone counts for none).
  const bool counted = counts.nodeCount != 0 || counts.dayCount != 0 || counts.answerCount != 0 ||
                       counts.dialCount != 0 || counts.busySeconds != 0 ||
                       counts.onlineSeconds != 0;
  if (settings.periodStart >= settings.periodEnd || counted) return;
  printNote(messages, message::kNoteNoEvent, logPathOf(settings),
            momentText(clock, settings.periodStart).text,
            momentText(clock, settings.periodEnd).text);
}

void noteCutRecord(MessageSink& messages, const char* path, uint64_t offset, size_t cut) {
  printNote(messages, message::kNoteDamagedLog, path, static_cast<unsigned long long>(offset),
            cut < kHeaderSize ? "header" : "payload", cut);
}
