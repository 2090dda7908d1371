// Tells a template written in UTF-8 from one in code page 437. Krel writes
// the template's bytes as they are, so a graph glyph typed in a UTF-8 editor
// reaches the report as two or three code page 437 characters.
#pragma once

#include <cstddef>
#include <cstdint>

// Decoder state carried from one piece of the text to the next, so that a
// character cut by the 1023-byte line limit is still one character.
struct Utf8Check {
  uint8_t pending = 0;     // continuation bytes still expected
  uint8_t low = 0x80;      // the range of the next continuation byte
  uint8_t high = 0xBF;     // (narrower after E0, ED, F0, F4)
  bool invalid = false;    // a byte sequence that is no UTF-8 was met
  bool multiByte = false;  // a whole character of two or more bytes was met
};

// Feeds the next `size` bytes of the text.
void feedUtf8(Utf8Check& check, const char* data, size_t size);

// True when the text fed so far is UTF-8 with at least one character beyond
// ASCII. With `atEnd` (the whole text was fed) a character left unfinished
// is invalid; without it, one still pending is not held against the text.
bool isUtf8Text(const Utf8Check& check, bool atEnd);
