/*
 * Gathers running counts over a log's records and turns them into a verdict with its reason. Whole
 * records come first, in file order, then the tail, then the judgement: each header is compared
 * with the time the one before left in the shape.
 */
#include "log/log_shape.h"

#include <cstdio>
#include <ctime>

#include "log/record.h"
#include "time/system_time.h"

namespace {

// In seconds; a gap of exactly 366 days is not yet a jump.
constexpr uint32_t kYear = 366 * 86400;

bool isNamed(uint8_t type) {
  return type <= event::Mark || type == event::ByteMark;
}

void noteHeader(LogShape& shape, uint64_t offset, const RecordHeader& header) {
  const uint32_t time = header.start;
  const uint8_t type = header.type;
  if (!isNamed(type)) {
    if (shape.unnamed == 0) {
      shape.firstUnnamedAt = offset;
      shape.firstUnnamedCode = type;
    }
    ++shape.unnamed;
  }
  // The first header has no predecessor, so steps stays one below considered.
  if (shape.considered != 0) {
    ++shape.steps;
    // Subtracts the smaller from the larger, as an unsigned difference would wrap for a step back
    // in time.
    const uint32_t gap = time > shape.lastTime ? time - shape.lastTime : shape.lastTime - time;
    if (gap > kYear) {
      if (shape.jumps == 0) {
        shape.firstJumpAt = offset;
        shape.firstJumpTime = time;
      }
      ++shape.jumps;
    }
  }
  // Updated after a jump too, so a single stray time counts twice: the step there and the step
  // back.
  shape.lastTime = time;
  ++shape.considered;
}

}  // namespace

std::string utcText(uint32_t moment) {
  const std::time_t t = cTimeOf(moment);
  std::tm parts;
  // Stays "?" when the moment cannot be converted.
  char text[40] = "?";
  if (gmtime_r(&t, &parts) != nullptr) std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &parts);
  return text;
}

void noteRecord(LogShape& shape, uint64_t offset, const LogRecord& record) {
  noteHeader(shape, offset, RecordHeader{record.start, record.type});
  ++shape.whole;
}

void noteTail(LogShape& shape, uint64_t offset, const uint8_t* bytes, size_t size) {
  shape.tail = size;
  RecordHeader header;
  // A tail shorter than a header adds to no count but its size.
  if (decodeHeader(bytes, bytes + size, &header) != nullptr) noteHeader(shape, offset, header);
}

LogVerdict judgeLog(const LogShape& shape, std::string* reason) {
  char text[200];
  if (shape.whole == 0 && shape.tail == 0) return LogVerdict::Log;
  // Multiplying keeps the quarter exact: 1 of 4 passes, 2 of 7 (8 > 7) does not.
  if (shape.unnamed * 4 > shape.considered) {
    std::snprintf(text, sizeof text,
                  "record at byte %llu has type code %u; records of unnamed types: %llu of %llu",
                  static_cast<unsigned long long>(shape.firstUnnamedAt),
                  static_cast<unsigned>(shape.firstUnnamedCode),
                  static_cast<unsigned long long>(shape.unnamed),
                  static_cast<unsigned long long>(shape.considered));
    *reason = text;
    return LogVerdict::NotLog;
  }
  // With one record both sides are 0, so it passes.
  if (shape.jumps * 4 > shape.steps) {
    std::snprintf(text, sizeof text,
                  "record at byte %llu, of %s UTC, lies more than a year from the one before; "
                  "such jumps: %llu of %llu",
                  static_cast<unsigned long long>(shape.firstJumpAt),
                  utcText(shape.firstJumpTime).c_str(),
                  static_cast<unsigned long long>(shape.jumps),
                  static_cast<unsigned long long>(shape.steps));
    *reason = text;
    return LogVerdict::NotLog;
  }
  if (shape.tail >= kHeaderSize + kSessionSize) {
    std::snprintf(text, sizeof text, "%zu bytes after the last whole record", shape.tail);
    *reason = text;
    return LogVerdict::NotLog;
  }
  // Only a nonempty tail gets here, since the empty log returned above.
  if (shape.whole == 0) {
    *reason = "not one whole record";
    return LogVerdict::NoWholeRecord;
  }
  return LogVerdict::Log;
}
