// One record of the event log, decoded, and the one walk over the whole
// records of a buffer. Every reader of the log (the reading loops, the
// threads, krel-log dump and repair, the fuzz targets) goes through these.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "log/log_format.h"

// The longest record: a session.
constexpr size_t kLongestRecord = kHeaderSize + kSessionSize;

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

// Where each type keeps its duration and whether it has one, and whether it
// has an address: a record with kLongestRecord bytes behind its start is
// decoded by lookups, without a branch on its type, which follows no
// pattern in a log.
struct TypeLayout {
  uint8_t durationOffset = 0;
  uint32_t durationMask = 0xFFFFFFFFu;
  uint64_t keyMask = 0;
};

inline constexpr std::array<TypeLayout, 256> kLayouts = [] {
  std::array<TypeLayout, 256> layouts{};
  for (size_t type = 0; type < layouts.size(); ++type) {
    TypeLayout& layout = layouts[type];
    const bool session = isSession(static_cast<uint8_t>(type));
    layout.durationOffset = session ? session_payload::kDuration : 0;
    layout.durationMask = type == event::Mark || type == event::ByteMark ? 0 : 0xFFFFFFFFu;
    layout.keyMask = session ? ~uint64_t{0} : 0;
  }
  return layouts;
}();

// The lookups read 8 bytes of address and 4 of duration; the longest
// record holds both, so a record of any type has them in reach.
static_assert(session_payload::kDuration + 4 <= kSessionSize &&
              session_payload::kPoint + 2 <= kSessionSize);

}  // namespace record_detail

namespace record_detail {

// decodeRecord of a record with kLongestRecord bytes in reach: every read
// lies within them.
inline const uint8_t* decodeInReach(const uint8_t* p, LogRecord* record) {
  const uint8_t type = p[4];
  const uint8_t* payload = p + kHeaderSize;
  const TypeLayout layout = kLayouts[type];
  record->type = type;
  record->start = readU32(p);
  record->payload = payload;
  record->duration = readU32(payload + layout.durationOffset) & layout.durationMask;
  record->key = readSessionKey(payload) & layout.keyMask;
  return payload + payloadSize(type);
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
  const size_t size = kHeaderSize + payloadSize(type);
  if (left < size) return nullptr;
  const uint8_t* payload = p + kHeaderSize;
  const bool session = isSession(type);
  record->type = type;
  record->start = readU32(p);
  record->payload = payload;
  record->duration = type == event::Mark || type == event::ByteMark ? 0
                     : session ? readU32(payload + session_payload::kDuration)
                               : readU32(payload);
  record->key = session ? readSessionKey(payload) : 0;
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

// Bytes of a whole record whose header holds this type code.
constexpr size_t recordSize(uint8_t type) { return kHeaderSize + payloadSize(type); }

// The fields that only krel-log shows, of a decoded record: the byte a
// ByteMark carries, and the 20 reserved bytes of a session (Incoming or
// Outgoing) in the order of the text form, the 3 at payload offset 8 and
// then the 17 at offset 39.
inline uint8_t byteMarkValue(const LogRecord& record) { return record.payload[0]; }
inline void readSessionReserved(const LogRecord& record, uint8_t out[20]) {
  using namespace session_payload;
  static_assert(kReserved1Size + kReserved2Size == 20);
  std::memcpy(out, record.payload + kReserved1, kReserved1Size);
  std::memcpy(out + kReserved1Size, record.payload + kReserved2, kReserved2Size);
}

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
