// The page's counts, sizes and shares as text.
#include "text/figure_text.h"

#include <charconv>
#include <cstddef>

namespace {

// floor(part * 10^k / whole) and its rest, kept exactly in 64 bits as k
// grows (no wider type, which 32-bit targets lack): rest < whole.
struct Quotient {
  uint64_t quotient;
  uint64_t rest;
};

// k + 1 from k: ten times the rest, divided by `whole`, by ten additions
// that never overflow (rest < whole).
void timesTen(Quotient& q, uint64_t whole) {
  uint64_t rest = 0;
  uint64_t digit = 0;
  for (int i = 0; i < 10; ++i) {
    if (q.rest >= whole - rest) {
      rest = q.rest - (whole - rest);
      ++digit;
    } else {
      rest += q.rest;
    }
  }
  q.quotient = q.quotient * 10 + digit;
  q.rest = rest;
}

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
  Quotient q{part / whole, part % whole};
  for (int k = 0; k < 3; ++k) timesTen(q, whole);  // part * 1000 / whole
  while (q.quotient < 10) {
    timesTen(q, whole);
    ++places;
  }
  uint64_t scaled = q.quotient;
  if (q.rest >= whole - q.rest) ++scaled;
  // Rounding up to 100 below 1% adds a digit: 0.0996% is "0.10%".
  if (places > 1 && scaled == 100) {
    scaled = 10;
    --places;
  }
  appendFixed(out, scaled, places);
  out += '%';
}
