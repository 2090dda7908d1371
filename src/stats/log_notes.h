// The notes of the log's reading (run/messages.h): why a run counted less
// than the operator may expect, said on the notes stream beside the
// messages, which stay as they are.
#pragma once

#include <cstddef>
#include <cstdint>

#include "run/messages.h"
#include "run/run_state.h"
#include "stats/counting.h"

// The compressor whose first bytes `head` (of `size` bytes) begins with:
// "gzip", "xz", "zstd" or "bzip2"; null for any other file.
const char* compressorOf(const uint8_t* head, size_t size);

// A note when the open log `fd` begins as a compressed file does.
void noteCompressedLog(MessageSink& messages, const char* path, int fd);

// A note when the open log `fd`, not compressed, does not look like an
// event log by the log-shape rule (log/log_shape.h), judged on its first
// kShapeSample bytes; true when it was given. A file that cannot be read
// positionally (a pipe) is not judged.
inline constexpr size_t kShapeSample = size_t{64} << 10;
bool noteNotLog(MessageSink& messages, const char* path, int fd);

// A note when the period that computePeriod set is empty (its start at or
// after its end), with the days that made it.
void noteEmptyPeriod(MessageSink& messages, const RunSettings& settings, LocalClock& clock);

// A note for a non-empty period in which no event of the log lies, of
// whatever type, as `seen` tells.
void noteNoEvent(MessageSink& messages, const RunSettings& settings, LocalClock& clock,
                 const RecordsSeen& seen);

// Notes on a non-empty period's work windows (one a day from periodStart,
// each as long as the last, which ends at periodEnd) that the log does not
// hold: those that end before its earliest record begins, and those over
// by `now` that begin after its latest record begins. One note each; the second
// is left out when the first names every window.
void noteDaysNotHeld(MessageSink& messages, const RunSettings& settings, LocalClock& clock,
                     const RecordsSeen& seen, Moment now);

// A note for a log whose record at `offset` is cut after `cut` bytes.
void noteCutRecord(MessageSink& messages, const char* path, uint64_t offset, size_t cut);
