// The page's counts, sizes and shares as text.
#include "text/figure_text.h"

#include <charconv>
#include <cstddef>

namespace {

// Wide enough for a share's numerator: 100 * 10^places * part stays below
// 20 times the whole, whole < 2^64 (see appendShare).
__extension__ typedef unsigned __int128 Wide;

// `value` divided by `by` (> 0), halves rounded up, without overflow.
uint64_t roundedQuotient(uint64_t value, uint64_t by) {
  const uint64_t rest = value % by;
  return value / by + (rest >= by - rest ? 1 : 0);
}

void appendDigits(std::string& out, uint64_t value) {
  char digits[24];
  out.append(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
}

// `scaled` written with `places` decimals (places >= 1).
void appendFixed(std::string& out, uint64_t scaled, int places) {
  uint64_t scale = 1;
  for (int p = 0; p < places; ++p) scale *= 10;
  appendDigits(out, scaled / scale);
  out += '.';
  const uint64_t rest = scaled % scale;
  for (uint64_t digit = scale / 10; digit > 0; digit /= 10) {
    out += static_cast<char>('0' + rest / digit % 10);
  }
}

}  // namespace

void appendCount(std::string& out, int64_t value) {
  uint64_t magnitude = static_cast<uint64_t>(value);
  if (value < 0) {
    out += '-';
    magnitude = 0 - magnitude;
  }
  char digits[24];
  const char* end = std::to_chars(digits, digits + sizeof digits, magnitude).ptr;
  const std::ptrdiff_t length = end - digits;
  for (std::ptrdiff_t i = 0; i < length; ++i) {
    if (i > 0 && (length - i) % 3 == 0) out += ',';
    out += digits[i];
  }
}

void appendSize(std::string& out, uint64_t bytes) {
  if (bytes < 1000) {
    appendDigits(out, bytes);
    out += " B";
    return;
  }
  static const char* const kUnits[] = {" kB", " MB", " GB", " TB", " PB", " EB"};
  uint64_t unit = 1000;
  for (const char* name : kUnits) {
    const uint64_t tenths = roundedQuotient(bytes, unit / 10);
    if (tenths < 1000) {
      appendFixed(out, tenths, 1);
      out += name;
      return;
    }
    const uint64_t whole = roundedQuotient(bytes, unit);
    // The last unit holds any 64-bit size: 2^64 bytes are 18.4 EB.
    if (whole < 1000 || unit == 1000000000000000000u) {
      appendDigits(out, whole);
      out += name;
      return;
    }
    unit *= 1000;
  }
}

void appendShare(std::string& out, uint64_t part, uint64_t whole) {
  if (part == 0 || whole == 0) {
    out += "0%";
    return;
  }
  // The fewest decimals, from one, at which the share in percent has two
  // significant digits before rounding: 100 * 10^places * part / whole
  // reaches 10. A share of 1% or more has them at one decimal.
  int places = 1;
  Wide numerator = Wide{part} * 1000;
  while (numerator < Wide{whole} * 10) {
    numerator *= 10;
    ++places;
  }
  Wide scaled = numerator / whole;
  const Wide rest = numerator % whole;
  if (rest >= whole - rest) ++scaled;
  // Rounding up to 100 below 1% adds a digit: 0.0996% is "0.10%".
  if (places > 1 && scaled == 100) {
    scaled = 10;
    --places;
  }
  appendFixed(out, static_cast<uint64_t>(scaled), places);
  out += '%';
}
