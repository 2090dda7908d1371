/*
 * Converts between a record's bytes in the log and its values, with one pair of field tables
 * driving both session decoding and encoding, so the two use the same offsets. The session and
 * ByteMark encoders build on encodeRecord, then overwrite part of its zeroed payload. No length is
 * checked: callers provide the whole payload or record.
 */
#include "log/log_format.h"

SessionInfo decodeSession(const uint8_t* payload) {
  SessionInfo info;
  forEachSessionField(kSessionAddress, [&](const SessionField<uint16_t>& field) {
    info.*field.member = readU16(payload + field.offset);
  });
  // Offset 11 is unaligned; readU32 copies the bytes, so that does no harm.
  info.duration = readU32(payload + kSessionDuration.offset);
  forEachSessionField(kSessionCounters, [&](const SessionField<uint32_t>& field) {
    info.*field.member = readU32(payload + field.offset);
  });
  return info;
}

void encodeSession(const SessionInfo& session, uint8_t* payload) {
  forEachSessionField(kSessionAddress, [&](const SessionField<uint16_t>& field) {
    writeU16(payload + field.offset, session.*field.member);
  });
  writeU32(payload + kSessionDuration.offset, session.duration);
  forEachSessionField(kSessionCounters, [&](const SessionField<uint32_t>& field) {
    writeU32(payload + field.offset, session.*field.member);
  });
}

void readSessionReserved(const uint8_t* payload, uint8_t out[kSessionReservedSize]) {
  using namespace session_payload;
  std::memcpy(out, payload + kReserved1, kReserved1Size);
  std::memcpy(out + kReserved1Size, payload + kReserved2, kReserved2Size);
}

void writeSessionReserved(uint8_t* payload, const uint8_t reserved[kSessionReservedSize]) {
  using namespace session_payload;
  // Mirrors the split above: reserved[0..2] go to offset 8, reserved[3..19] to offset 39.
  std::memcpy(payload + kReserved1, reserved, kReserved1Size);
  std::memcpy(payload + kReserved2, reserved + kReserved1Size, kReserved2Size);
}

uint8_t* encodeRecord(uint8_t* out, uint32_t start, uint8_t type, uint32_t duration) {
  // Unnamed codes have a layout too: type 9 gets a four-byte duration, nine bytes in all.
  const PayloadLayout& layout = kPayloadLayouts[type];
  writeU32(out, start);
  out[4] = type;
  uint8_t* payload = out + kHeaderSize;
  std::memset(payload, 0, layout.size);
  // A ByteMark's payload is one byte, so writing a duration there would overrun the record.
  if (layout.durationMask != 0) writeU32(payload + layout.durationOffset, duration);
  return payload + layout.size;
}

uint8_t* encodeSessionRecord(uint8_t* out, uint32_t start, uint8_t type,
                             const SessionInfo& session) {
  // Must run before encodeSession, because its memset would wipe the fields.
  uint8_t* end = encodeRecord(out, start, type, session.duration);
  encodeSession(session, out + kHeaderSize);
  return end;
}

uint8_t* encodeByteMark(uint8_t* out, uint32_t start, uint8_t value) {
  uint8_t* end = encodeRecord(out, start, event::ByteMark, 0);
  out[kHeaderSize] = value;
  return end;
}
