// Whether a file looks like the mailer's event log. The format has no
// header and every type code has a size, so any file walks as a chain of
// records; the walk alone cannot tell a log from a text or an archive.
// The judgement looks at what the walk found:
//
//   - the records up to the cut are mostly of named types: a file is not
//     a log when more than a quarter of them (and of the cut record's
//     header, when it has one) have a type code without a name;
//   - their times do not jump wildly: a file is not a log when more than a
//     quarter of the steps from one record to the next go more than a year
//     (366 days) forward or back;
//   - what follows the last whole record is shorter than one record (the
//     walk guarantees it; checked all the same).
//
// The measurements behind the quarters, of mailers' logs and of files of
// other kinds, are in docs/krel-log.md. A log with a few records of a
// newer mailer's own codes stays well inside.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "log/record.h"

// What the walk saw, gathered record by record.
struct LogShape {
  uint64_t whole = 0;       // whole records
  uint64_t considered = 0;  // whole records and the cut record's header
  uint64_t unnamed = 0;     // of the considered, with a type code without a name
  uint64_t firstUnnamedAt = 0;
  uint8_t firstUnnamedCode = 0;
  uint64_t steps = 0;       // pairs of consecutive considered records
  uint64_t jumps = 0;       // of them more than a year apart
  uint64_t firstJumpAt = 0;
  uint32_t firstJumpTime = 0;
  uint32_t lastTime = 0;
  size_t tail = 0;          // bytes after the last whole record
};

// Notes the decoded whole record at byte `offset`.
void noteRecord(LogShape& shape, uint64_t offset, const LogRecord& record);
// Notes the `size` bytes after the last whole record, at byte `offset`.
void noteTail(LogShape& shape, uint64_t offset, const uint8_t* bytes, size_t size);

enum class LogVerdict {
  Log,             // looks like an event log (also an empty file)
  NotLog,          // does not; `reason` says why
  NoWholeRecord,   // too short to tell: only part of one record
};

// Judges the shape; for NotLog and NoWholeRecord `reason` gets the words
// for "FILE does not look like an event log (reason)".
LogVerdict judgeLog(const LogShape& shape, std::string* reason);

// A moment as "YYYY-MM-DD HH:MM:SS" of UTC, for messages that name one.
std::string utcText(uint32_t moment);
