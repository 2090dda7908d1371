/*
 * Unpacks a session payload into host-order integers; the caller must have checked the record's
 * type and length, as nothing here does.
 */
#include "log/log_format.h"

SessionInfo decodeSession(const uint8_t* payload) {
  using namespace session_payload;
  SessionInfo info;
  info.zone = readU16(payload + kZone);
  info.net = readU16(payload + kNet);
  info.node = readU16(payload + kNode);
  info.point = readU16(payload + kPoint);
  // Bytes 8 to 10 are reserved, so the 32-bit fields start at odd offsets from 11 on, which
  // readU32 allows.
  info.duration = readU32(payload + kDuration);
  info.sentMail = readU32(payload + kSentMail);
  info.recvMail = readU32(payload + kRecvMail);
  info.sentEcho = readU32(payload + kSentEcho);
  info.recvEcho = readU32(payload + kRecvEcho);
  info.sentFiles = readU32(payload + kSentFiles);
  info.recvFiles = readU32(payload + kRecvFiles);
  return info;
}
