// The notes of the log's reading (run/messages.h): why a run counted less
// than the operator may expect, said on the notes stream beside the
// messages, which stay as they are.
#pragma once

#include <cstddef>
#include <cstdint>

#include "run/messages.h"
#include "run/run_state.h"

// The compressor whose first bytes `head` (of `size` bytes) begins with:
// "gzip", "xz", "zstd" or "bzip2"; null for any other file.
const char* compressorOf(const uint8_t* head, size_t size);

// A note when the open log `fd` begins as a compressed file does.
void noteCompressedLog(MessageSink& messages, const char* path, int fd);

// A note when the period that computePeriod set is empty (its start at or
// after its end), with the days that made it.
void noteEmptyPeriod(MessageSink& messages, const RunSettings& settings, LocalClock& clock);

// A note for a non-empty period in which the whole log held no event that
// counts (a mark counts for none).
void noteNoEvent(MessageSink& messages, const RunSettings& settings, LocalClock& clock,
                 const RunCounts& counts);

// A note for a log whose record at `offset` is cut after `cut` bytes.
void noteCutRecord(MessageSink& messages, const char* path, uint64_t offset, size_t cut);
