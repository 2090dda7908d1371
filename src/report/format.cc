#include "report/format.h"

#include <algorithm>
#include <charconv>

#include "config/text.h"
#include "report/template.h"

namespace {

// Reads a width as strtol would: white space, an optional sign, digits up to
// the first other character; no digits give 0. Taken modulo 2^32.
int32_t readWidth(const char* text) {
  while (*text == ' ' || *text == '\t' || *text == '\n' || *text == '\v' ||
         *text == '\f' || *text == '\r') {
    ++text;
  }
  bool negative = false;
  if (*text == '+' || *text == '-') negative = *text++ == '-';
  uint32_t number = 0;
  while (*text >= '0' && *text <= '9') number = number * 10u + static_cast<uint32_t>(*text++ - '0');
  return static_cast<int32_t>(negative ? 0u - number : number);
}

}  // namespace

bool formatInt(ReportContext& report, int32_t value, const char* argument) {
  char text[16];
  const auto end = std::to_chars(text, text + sizeof text, value).ptr;
  const size_t length = static_cast<size_t>(end - text);
  if (argument == nullptr) {
    reportWrite(report, text, length);
    return true;
  }
  const int32_t width = readWidth(argument);
  if (width == 0) return false;
  const int64_t wide = width;
  reportField(report, text, length, static_cast<uint64_t>(wide < 0 ? -wide : wide), wide < 0);
  return true;
}

namespace {

// The number with at least two digits (printf's "%02lu"), then `after`.
template <typename Unsigned>
char* putTwoDigits(char* out, Unsigned number, char after) {
  if (number < 10) *out++ = '0';
  out = std::to_chars(out, out + 20, number).ptr;
  if (after != '\0') *out++ = after;
  return out;
}

// timeText and sizeText in the width of the value: the report's are 32
// bits, the other outputs' 64.
template <typename Unsigned>
size_t timeTextOf(Unsigned seconds, bool zeroHour, char* out) {
  char* end = out;
  if (seconds >= 3600) {
    end = putTwoDigits(end, seconds / 3600, ':');
    seconds %= 3600;
  } else {
    // Without ZeroHour the blanks keep the column width of a two-digit hour.
    const char* hours = zeroHour ? "00:" : "   ";
    end = std::copy(hours, hours + 3, end);
  }
  end = putTwoDigits(end, seconds / 60, ':');
  end = putTwoDigits(end, seconds % 60, '\0');
  return static_cast<size_t>(end - out);
}

template <typename Unsigned>
size_t sizeTextOf(Unsigned bytes, char* out) {
  Unsigned whole = bytes;
  Unsigned tenths = 0;
  char unit = '\0';
  if (bytes >= 100000000u) {
    whole = bytes / 1000000u;
    unit = 'M';
  } else if (bytes >= 1000000u) {
    whole = bytes / 1000000u;
    tenths = bytes / 100000u % 10u;
    unit = 'M';
  } else if (bytes >= 100000u) {
    whole = bytes / 1000u;
    unit = 'K';
  } else if (bytes >= 1000u) {
    whole = bytes / 1000u;
    tenths = bytes / 100u % 10u;
    unit = 'K';
  }
  char* end = std::to_chars(out, out + 20, whole).ptr;
  if (tenths != 0) {  // a tenths digit of 0 is not written
    *end++ = '.';
    *end++ = static_cast<char>('0' + tenths);
  }
  if (unit != '\0') *end++ = unit;
  return static_cast<size_t>(end - out);
}

}  // namespace

size_t timeText(uint64_t seconds, bool zeroHour, char* out) {
  return timeTextOf(seconds, zeroHour, out);
}

bool formatTime(ReportContext& report, int32_t value, const char* argument) {
  char text[kTimeTextSize];
  const bool zeroHour = argument != nullptr && keywordMatches(argument, "ZeroHour");
  reportWrite(report, text, timeTextOf(static_cast<uint32_t>(value), zeroHour, text));
  return true;
}

size_t sizeText(uint64_t bytes, char* out) { return sizeTextOf(bytes, out); }

bool formatSize(ReportContext& report, int32_t value, const char* argument) {
  const uint32_t bytes = static_cast<uint32_t>(value);
  char text[kSizeTextSize];
  const size_t length = sizeTextOf(bytes, text);
  // A field of 5 columns; from 1000M on the 5-character text still gets one
  // blank.
  const uint64_t width = bytes >= 1000000000u ? 6 : 5;
  const bool leftAligned = argument != nullptr && argument[0] == '-';
  reportField(report, text, length, width, leftAligned);
  return true;
}
