// One record of the event log, decoded, and the one walk over the whole
// records of a buffer. Every reader of the log (the reading loops, the
// threads, krel-log dump and repair, the fuzz targets) goes through these.
#pragma once

#include <cstddef>
#include <cstdint>

#include "log/log_format.h"

// What a record says: its type, start and duration as the log holds them,
// the address key of a session (0 for other types) and where its payload
// lies in the buffer.
struct LogRecord {
  uint8_t type = 0;
  uint32_t start = 0;  // a moment
  uint32_t duration = 0;
  uint64_t key = 0;
  const uint8_t* payload = nullptr;
};

namespace record_detail {

// decodeRecord of a record with kLongestRecord bytes in reach: the reads
// of the duration and the address, masked off where the type has none,
// lie within them, so that a record is decoded without a branch on its
// type, which follows no pattern in a log.
static_assert(session_payload::kDuration + 4 <= kSessionSize &&
              session_payload::kPoint + 2 <= kSessionSize);
inline const uint8_t* decodeInReach(const uint8_t* p, LogRecord* record) {
  const uint8_t type = p[4];
  const uint8_t* payload = p + kHeaderSize;
  const PayloadLayout layout = kPayloadLayouts[type];
  record->type = type;
  record->start = readU32(p);
  record->payload = payload;
  record->duration = readU32(payload + layout.durationOffset) & layout.durationMask;
  record->key = readSessionKey(payload) & layout.addressMask;
  return payload + layout.size;
}

}  // namespace record_detail

// Decodes the record at `p` when it lies wholly before `limit`; returns the
// byte after it, or nullptr when fewer bytes than the record's size are
// left (a cut record, or none at all). Reads no byte at or after `limit`.
inline const uint8_t* decodeRecord(const uint8_t* p, const uint8_t* limit, LogRecord* record) {
  const size_t left = static_cast<size_t>(limit - p);
  if (left >= kLongestRecord) return record_detail::decodeInReach(p, record);
  if (left < kHeaderSize) return nullptr;
  const uint8_t type = p[4];
  const size_t size = recordSize(type);
  if (left < size) return nullptr;
  const uint8_t* payload = p + kHeaderSize;
  const PayloadLayout& layout = kPayloadLayouts[type];
  record->type = type;
  record->start = readU32(p);
  record->payload = payload;
  // Only the fields the type has: the record may end the buffer.
  record->duration = layout.durationMask != 0 ? readU32(payload + layout.durationOffset) : 0;
  record->key = layout.addressMask != 0 ? readSessionKey(payload) : 0;
  return p + size;
}

// What the first kHeaderSize bytes of a record say, also of a cut one.
struct RecordHeader {
  uint32_t start = 0;  // a moment
  uint8_t type = 0;
};

// Decodes the header at `p` when its kHeaderSize bytes lie before `limit`;
// returns the byte after it, or nullptr when fewer are left.
inline const uint8_t* decodeHeader(const uint8_t* p, const uint8_t* limit, RecordHeader* header) {
  if (static_cast<size_t>(limit - p) < kHeaderSize) return nullptr;
  header->start = readU32(p);
  header->type = p[4];
  return p + kHeaderSize;
}

// The byte a decoded ByteMark carries, which only krel-log shows (the
// reserved bytes of a session: readSessionReserved of its payload).
inline uint8_t byteMarkValue(const LogRecord& record) { return record.payload[0]; }

// Calls `visit(record, at)` for each whole record from `p` on whose first
// byte `at` lies before `stop`, until a record does not lie wholly before
// `limit` or `visit` returns false. Returns the byte after the last record
// visited: where a cut record, the first record at or after `stop` or the
// next walk begins.
template <typename Visit>
inline const uint8_t* walkRecordsBefore(const uint8_t* p, const uint8_t* limit,
                                        const uint8_t* stop, Visit visit) {
  LogRecord record;
  // While the longest record fits, as decodeRecord would, without its tests.
  if (limit - p >= static_cast<ptrdiff_t>(kLongestRecord)) {
    const uint8_t* const reach = limit - kLongestRecord;
    while (p <= reach && p < stop) {
      const uint8_t* next = record_detail::decodeInReach(p, &record);
      const bool more = visit(record, p);
      p = next;
      if (!more) return p;
    }
  }
  while (p < stop) {
    const uint8_t* next = decodeRecord(p, limit, &record);
    if (next == nullptr) return p;
    const bool more = visit(record, p);
    p = next;
    if (!more) return p;
  }
  return p;
}

// walkRecordsBefore with no stop: every whole record before `limit`.
template <typename Visit>
inline const uint8_t* walkRecords(const uint8_t* p, const uint8_t* limit, Visit visit) {
  return walkRecordsBefore(p, limit, limit, visit);
}
