#include "report/utf8_check.h"

void feedUtf8(Utf8Check& check, const char* data, size_t size) {
  if (check.invalid) return;
  for (size_t i = 0; i < size; ++i) {
    const auto byte = static_cast<uint8_t>(data[i]);
    if (check.pending > 0) {
      if (byte < check.low || byte > check.high) {
        check.invalid = true;
        return;
      }
      check.low = 0x80;
      check.high = 0xBF;
      if (--check.pending == 0) check.multiByte = true;
      continue;
    }
    if (byte < 0x80) continue;
    // Lead bytes; C0, C1 and F5 to FF never occur, nor a lone continuation.
    if (byte >= 0xC2 && byte <= 0xDF) {
      check.pending = 1;
    } else if (byte >= 0xE0 && byte <= 0xEF) {
      check.pending = 2;
      if (byte == 0xE0) check.low = 0xA0;   // no overlong form
      if (byte == 0xED) check.high = 0x9F;  // no surrogate
    } else if (byte >= 0xF0 && byte <= 0xF4) {
      check.pending = 3;
      if (byte == 0xF0) check.low = 0x90;   // no overlong form
      if (byte == 0xF4) check.high = 0x8F;  // nothing beyond U+10FFFF
    } else {
      check.invalid = true;
      return;
    }
  }
}

bool isUtf8Text(const Utf8Check& check, bool atEnd) {
  if (check.invalid || (atEnd && check.pending > 0)) return false;
  return check.multiByte;
}
