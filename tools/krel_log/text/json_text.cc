/*
 * Escapes or converts each byte on its own in a single pass, appending straight to the caller's
 * string.
 */
#include "text/json_text.h"

#include <cstdint>
#include <cstdio>

#include "text/cp437.h"

void appendJsonString(std::string& out, std::string_view text) {
  out += '"';
  for (const char c : text) {
    // Where char is signed, bytes from 0x80 on are negative and would pass the `< 0x20` test
    // below.
    const auto byte = static_cast<uint8_t>(c);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (byte < 0x20) {
          char escaped[8];
          std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
          out += escaped;
        } else {
          out += cp437ToUtf8(byte);
        }
    }
  }
  out += '"';
}
