// Every constant of the binary event log format. The layout is described in
// docs/log-format.md. All integers are little-endian and unsigned.
#pragma once

#include <array>
#include <bit>
#include <cstring>
#include <cstddef>
#include <cstdint>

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

// Payload size of each type code, looked up: the reader meets the types at
// random, and a chain of tests on them would mostly guess wrong.
inline constexpr std::array<uint8_t, 256> kPayloadSizes = [] {
  std::array<uint8_t, 256> sizes{};
  for (size_t type = 0; type < sizes.size(); ++type) {
    sizes[type] = isSession(static_cast<uint8_t>(type)) ? kSessionSize
                  : type == event::Mark                      ? kMarkSize
                  : type == event::ByteMark                  ? kByteMarkSize
                                                      : kDurationSize;
  }
  return sizes;
}();

// Payload size of a record of the given type.
constexpr size_t payloadSize(uint8_t type) { return kPayloadSizes[type]; }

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

// Decodes the named fields of a 56-byte session payload.
SessionInfo decodeSession(const uint8_t* payload);
