#include "text/html_text.h"

#include <charconv>
#include <cmath>
#include <cstdint>

#include "text/cp437.h"

namespace {

constexpr const char kReplacement[] = "\xEF\xBF\xBD";  // U+FFFD

// Length of the well-formed UTF-8 sequence at `p` of a multi-byte character,
// with its code point in `*decoded`, or 0 when the bytes there are no such
// sequence.
size_t utf8Length(const unsigned char* p, size_t left, uint32_t* decoded) {
  const unsigned char c = p[0];
  size_t length = 0;
  uint32_t code = 0;
  if (c >= 0xC2 && c <= 0xDF) {
    length = 2, code = c & 0x1Fu;
  } else if (c >= 0xE0 && c <= 0xEF) {
    length = 3, code = c & 0x0Fu;
  } else if (c >= 0xF0 && c <= 0xF4) {
    length = 4, code = c & 0x07u;
  } else {
    return 0;
  }
  if (left < length) return 0;
  for (size_t i = 1; i < length; ++i) {
    if ((p[i] & 0xC0) != 0x80) return 0;
    code = code << 6 | (p[i] & 0x3Fu);
  }
  // Overlong forms, surrogates and code points past U+10FFFF are no UTF-8.
  const uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
  if (code < least[length] || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) return 0;
  *decoded = code;
  return length;
}

// Characters that may not stand in a page's text although they are UTF-8:
// the C1 controls U+0080 to U+009F and the noncharacters (U+FDD0 to
// U+FDEF, and the last two code points of every plane, U+FFFE, U+FFFF,
// U+1FFFE ... U+10FFFF), and the bidirectional controls that open a
// level of embedding (U+202A to U+202E, U+2066 to U+2069), which would
// reorder what follows them on the page.
bool isForbiddenCharacter(uint32_t code) {
  return (code >= 0x80 && code <= 0x9F) || (code >= 0xFDD0 && code <= 0xFDEF) ||
         (code & 0xFFFE) == 0xFFFE || (code >= 0x202A && code <= 0x202E) ||
         (code >= 0x2066 && code <= 0x2069);
}

}  // namespace

void appendHtmlText(std::string& out, std::string_view text, TextBytes bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const size_t size = text.size();
  for (size_t i = 0; i < size;) {
    const unsigned char c = p[i];
    if (c >= 0x80) {
      uint32_t code = 0;
      const size_t length = bytes == TextBytes::kUtf8 ? utf8Length(p + i, size - i, &code) : 0;
      if (length != 0) {
        // One replacement character for the whole sequence.
        if (isForbiddenCharacter(code)) {
          out += kReplacement;
        } else {
          out.append(text.data() + i, length);
        }
        i += length;
      } else {
        out += cp437ToUtf8(c);
        ++i;
      }
      continue;
    }
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      case '\t': case '\n': out += static_cast<char>(c); break;
      default:
        // Other control characters may not stand in an HTML page.
        if (c < 0x20 || c == 0x7F) {
          out += kReplacement;
        } else {
          out += static_cast<char>(c);
        }
    }
    ++i;
  }
}

void appendInt(std::string& out, int64_t value) {
  char digits[24];
  out.append(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
}

void appendDecimal(std::string& out, double value, int places) {
  if (value < 0) {
    out += '-';
    value = -value;
  }
  int64_t scale = 1;
  for (int i = 0; i < places; ++i) scale *= 10;
  const int64_t scaled = std::llround(value * static_cast<double>(scale));
  appendInt(out, scaled / scale);
  int64_t rest = scaled % scale;
  if (rest == 0) return;
  out += '.';
  for (int64_t digit = scale / 10; rest != 0; digit /= 10) {
    out += static_cast<char>('0' + rest / digit);
    rest %= digit;
  }
}

size_t htmlTextPrefix(std::string_view text, size_t characters) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  size_t i = 0;
  for (size_t count = 0; count < characters && i < text.size(); ++count) {
    uint32_t code = 0;
    const size_t length = p[i] >= 0x80 ? utf8Length(p + i, text.size() - i, &code) : 0;
    i += length != 0 ? length : 1;
  }
  return i;
}
