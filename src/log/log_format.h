// Every constant of the binary event log format. The layout is described in
// docs/log-format.md. All integers are little-endian and unsigned.
#pragma once

#include <array>
#include <bit>
#include <cstring>
#include <cstddef>
#include <cstdint>
#include <utility>

// The record types, by their code. Scoped (event::Incoming) and unscoped
// inside, so that a type read from a record compares with them as it is.
namespace event {
enum Type : uint8_t {
  Answer = 0,
  Dial = 1,
  Terminal = 2,
  BBS = 3,
  External = 4,
  Incoming = 5,
  Outgoing = 6,
  Mark = 7,
  ByteMark = 254,
};
}  // namespace event

constexpr size_t kHeaderSize = 5;       // u32 time, u8 type
constexpr size_t kSessionSize = 56;     // payload of Incoming and Outgoing
constexpr size_t kByteMarkSize = 1;     // payload of ByteMark, ignored
constexpr size_t kDurationSize = 4;     // payload of every other code
constexpr size_t kMarkSize = 0;         // Mark has no payload

// Offsets inside the session payload.
namespace session_payload {
constexpr size_t kZone = 0, kNet = 2, kNode = 4, kPoint = 6;
constexpr size_t kReserved1 = 8, kReserved1Size = 3;
constexpr size_t kDuration = 11;
constexpr size_t kSentMail = 15, kRecvMail = 19;
constexpr size_t kSentEcho = 23, kRecvEcho = 27;
constexpr size_t kSentFiles = 31, kRecvFiles = 35;
constexpr size_t kReserved2 = 39, kReserved2Size = 17;
}  // namespace session_payload

// The two types that are mail sessions with a SessionInfo.
constexpr bool isSession(uint8_t type) { return type == event::Incoming || type == event::Outgoing; }

// The one description of each type code's payload, from which the records
// are both decoded (log/record.h) and encoded (encodeRecord below). Looked
// up rather than branched on: the reader meets the types at random, and a
// chain of tests on them would mostly guess wrong.
struct PayloadLayout {
  uint8_t size;
  uint8_t durationOffset;  // where its duration lies in the payload
  uint32_t durationMask;   // all ones, or 0 for a type without a duration
  uint64_t addressMask;    // all ones for a session: its address at offset 0
};

inline constexpr std::array<PayloadLayout, 256> kPayloadLayouts = [] {
  std::array<PayloadLayout, 256> layouts{};
  for (size_t type = 0; type < layouts.size(); ++type) {
    // Every entry written whole: g++ 12 at -O2 zeroes the entries left to
    // member initializers once another is assigned from a braced list.
    using namespace session_payload;
    layouts[type] = isSession(static_cast<uint8_t>(type))
                        ? PayloadLayout{kSessionSize, kDuration, ~0u, ~uint64_t{0}}
                    : type == event::Mark     ? PayloadLayout{kMarkSize, 0, 0, 0}
                    : type == event::ByteMark ? PayloadLayout{kByteMarkSize, 0, 0, 0}  // its byte
                                              : PayloadLayout{kDurationSize, 0, ~0u, 0};
  }
  return layouts;
}();

// Payload size of a record of the given type.
constexpr size_t payloadSize(uint8_t type) { return kPayloadLayouts[type].size; }

// Bytes of a whole record whose header holds this type code.
constexpr size_t recordSize(uint8_t type) { return kHeaderSize + payloadSize(type); }

// The longest record: a session.
constexpr size_t kLongestRecord = kHeaderSize + kSessionSize;

// Little-endian numbers; on a little-endian machine one load each.
inline uint16_t readU16(const uint8_t* p) {
  if constexpr (std::endian::native == std::endian::little) {
    uint16_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
  }
  return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
inline uint32_t readU32(const uint8_t* p) {
  if constexpr (std::endian::native == std::endian::little) {
    uint32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
  }
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
inline uint64_t readU64(const uint8_t* p) {
  if constexpr (std::endian::native == std::endian::little) {
    uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
  }
  return uint64_t{readU32(p)} | uint64_t{readU32(p + 4)} << 32;
}
inline void writeU16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
inline void writeU32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// The four address fields of a session payload (zone, net, node, point,
// little-endian u16 in a row) as one number, zone in the low bits: the
// node table's addressKey.
inline uint64_t readSessionKey(const uint8_t* payload) {
  using namespace session_payload;
  static_assert(kZone == 0 && kNet == 2 && kNode == 4 && kPoint == 6);
  return readU64(payload + kZone);
}

struct SessionInfo {
  uint16_t zone = 0, net = 0, node = 0, point = 0;
  uint32_t duration = 0;
  uint32_t sentMail = 0, recvMail = 0, sentEcho = 0, recvEcho = 0;
  uint32_t sentFiles = 0, recvFiles = 0;
};

// Where each named field of a session payload lies, and its member.
template <typename T>
struct SessionField {
  size_t offset;
  T SessionInfo::*member;
};
inline constexpr SessionField<uint16_t> kSessionAddress[] = {
    {session_payload::kZone, &SessionInfo::zone},
    {session_payload::kNet, &SessionInfo::net},
    {session_payload::kNode, &SessionInfo::node},
    {session_payload::kPoint, &SessionInfo::point},
};
inline constexpr SessionField<uint32_t> kSessionDuration = {session_payload::kDuration,
                                                            &SessionInfo::duration};
// The six counters, in the order of the text form (krel-log dump).
inline constexpr SessionField<uint32_t> kSessionCounters[] = {
    {session_payload::kSentMail, &SessionInfo::sentMail},
    {session_payload::kRecvMail, &SessionInfo::recvMail},
    {session_payload::kSentEcho, &SessionInfo::sentEcho},
    {session_payload::kRecvEcho, &SessionInfo::recvEcho},
    {session_payload::kSentFiles, &SessionInfo::sentFiles},
    {session_payload::kRecvFiles, &SessionInfo::recvFiles},
};
constexpr size_t kSessionReservedSize =
    session_payload::kReserved1Size + session_payload::kReserved2Size;

// Calls visit(field) for each field of `fields`, unrolled, so that each
// offset and member is a constant where visit is inlined.
template <typename T, size_t N, typename Visit>
constexpr void forEachSessionField(const SessionField<T> (&fields)[N], Visit&& visit) {
  [&]<size_t... I>(std::index_sequence<I...>) {
    (visit(fields[I]), ...);
  }(std::make_index_sequence<N>{});
}

// Decodes the named fields of a 56-byte session payload.
SessionInfo decodeSession(const uint8_t* payload);
// Writes the named fields of `session` into a 56-byte session payload;
// leaves the reserved bytes as they are.
void encodeSession(const SessionInfo& session, uint8_t* payload);

// The 20 reserved bytes of a session payload, in the order of the text
// form: the 3 at offset 8, then the 17 at offset 39.
void readSessionReserved(const uint8_t* payload, uint8_t out[kSessionReservedSize]);
void writeSessionReserved(uint8_t* payload, const uint8_t reserved[kSessionReservedSize]);

// Each encoder writes a whole record at `out`, recordSize(type) bytes, and
// returns the byte after it.
// A record of any type with its duration where the type has one and every
// other payload byte zero.
uint8_t* encodeRecord(uint8_t* out, uint32_t start, uint8_t type, uint32_t duration);
// A session (Incoming or Outgoing), its reserved bytes zero.
uint8_t* encodeSessionRecord(uint8_t* out, uint32_t start, uint8_t type,
                             const SessionInfo& session);
// A ByteMark that carries `value`.
uint8_t* encodeByteMark(uint8_t* out, uint32_t start, uint8_t value);
