// The UTC offset of a local time (its wall time minus its moment, in
// seconds) as ISO 8601 writes it: a sign ('+' for 0), the hours in two
// digits at least, the minutes in two.
#pragma once

#include <cstddef>
#include <cstdint>

#include "time/local_time.h"

// The offset of `local`, the local time of `moment`.
inline int64_t utcOffset(const LocalDateTime& local, Moment moment) {
  return wallSeconds(local) - int64_t{moment};
}

enum class OffsetForm : uint8_t {
  kExtended,  // "+01:00": whole minutes, seconds dropped (RFC 3339 has none)
  kBasic,     // "+0100", and the seconds "+005328" where there are any
};

// Writes the offset into `out` (kUtcOffsetTextSize bytes, no NUL put) and
// returns its length.
constexpr size_t kUtcOffsetTextSize = 32;
size_t utcOffsetText(int64_t offset, OffsetForm form, char* out);
