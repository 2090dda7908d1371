#include "report/values.h"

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

int formatInt(RunState& run, int32_t value, const char* argument) {
  char text[16];
  const auto end = std::to_chars(text, text + sizeof text, value).ptr;
  const size_t length = static_cast<size_t>(end - text);
  if (argument == nullptr) {
    reportWrite(run, text, length);
    return 0;
  }
  const int32_t width = readWidth(argument);
  if (width == 0) return -1;
  const int64_t wide = width;
  reportField(run, text, length, static_cast<uint64_t>(wide < 0 ? -wide : wide), wide < 0);
  return 0;
}

namespace {

// The number with at least two digits (printf's "%02lu"), then `after`.
void writeTwoDigits(RunState& run, uint32_t number, char after) {
  char text[16];
  char* end = text;
  if (number < 10) *end++ = '0';
  end = std::to_chars(end, text + sizeof text - 1, number).ptr;
  if (after != '\0') *end++ = after;
  reportWrite(run, text, static_cast<size_t>(end - text));
}

}  // namespace

int formatTime(RunState& run, int32_t value, const char* argument) {
  uint32_t seconds = static_cast<uint32_t>(value);
  if (seconds >= 3600) {
    writeTwoDigits(run, seconds / 3600, ':');
    seconds %= 3600;
  } else if (argument != nullptr && keywordMatches(argument, "ZeroHour", 8) == 0) {
    reportWrite(run, "00:", 3);
  } else {
    // Keeps the column width of a two-digit hour field.
    reportWrite(run, "   ", 3);
  }
  writeTwoDigits(run, seconds / 60, ':');
  writeTwoDigits(run, seconds % 60, '\0');
  return 0;
}

int formatSize(RunState& run, int32_t value, const char* argument) {
  const uint32_t bytes = static_cast<uint32_t>(value);
  uint32_t whole = bytes;
  uint32_t tenths = 0;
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

  char text[16];
  char* end = std::to_chars(text, text + sizeof text, whole).ptr;
  if (tenths != 0) {  // a tenths digit of 0 is not written
    *end++ = '.';
    *end++ = static_cast<char>('0' + tenths);
  }
  if (unit != '\0') *end++ = unit;

  // A field of 5 columns; from 1000M on the 5-character text still gets one
  // blank.
  const uint64_t width = bytes >= 1000000000u ? 6 : 5;
  const bool leftAligned = argument != nullptr && argument[0] == '-';
  reportField(run, text, static_cast<size_t>(end - text), width, leftAligned);
  return 0;
}
