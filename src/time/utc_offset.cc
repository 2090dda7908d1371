#include "time/utc_offset.h"

namespace {

// The number in two digits (it is below 100).
char* putTwoDigits(char* out, uint64_t number) {
  *out++ = static_cast<char>('0' + number / 10);
  *out++ = static_cast<char>('0' + number % 10);
  return out;
}

}  // namespace

size_t utcOffsetText(int64_t offset, OffsetForm form, char* out) {
  // The magnitude of any int64_t, INT64_MIN too.
  const uint64_t magnitude = offset < 0 ? 0 - static_cast<uint64_t>(offset)
                                        : static_cast<uint64_t>(offset);
  char* end = out;
  *end++ = offset < 0 ? '-' : '+';
  // The hours in as many digits as they take, two at least: at most 16.
  char digits[20];
  int count = 0;
  for (uint64_t hours = magnitude / 3600; hours != 0 || count < 2; hours /= 10) {
    digits[count++] = static_cast<char>('0' + hours % 10);
  }
  while (count > 0) *end++ = digits[--count];
  if (form == OffsetForm::kExtended) *end++ = ':';
  end = putTwoDigits(end, magnitude / 60 % 60);
  if (form == OffsetForm::kBasic && magnitude % 60 != 0) end = putTwoDigits(end, magnitude % 60);
  return static_cast<size_t>(end - out);
}
