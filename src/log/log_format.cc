#include "log/log_format.h"

SessionInfo decodeSession(const uint8_t* payload) {
  SessionInfo info;
  info.zone = readU16(payload + kSessZone);
  info.net = readU16(payload + kSessNet);
  info.node = readU16(payload + kSessNode);
  info.point = readU16(payload + kSessPoint);
  info.duration = readU32(payload + kSessDuration);
  info.sentMail = readU32(payload + kSessSentMail);
  info.recvMail = readU32(payload + kSessRecvMail);
  info.sentEcho = readU32(payload + kSessSentEcho);
  info.recvEcho = readU32(payload + kSessRecvEcho);
  info.sentFiles = readU32(payload + kSessSentFiles);
  info.recvFiles = readU32(payload + kSessRecvFiles);
  return info;
}
