// The number formats of value tags (Int, Time, Size) and their texts for
// the outputs beyond the report.
#pragma once

#include <cstddef>
#include <cstdint>

#include "report/report_context.h"

// Each writes `value` into the report in its format; `argument` is the
// tag's text after its second comma (null when there is none): Int's
// width, Time's ZeroHour, Size's '-' for a left-aligned field. formatInt
// writes nothing and returns false for a width of 0; the others succeed.
bool formatInt(ReportContext& report, int32_t value, const char* argument);
bool formatTime(ReportContext& report, int32_t value, const char* argument);
bool formatSize(ReportContext& report, int32_t value, const char* argument);

// The texts of formatTime and formatSize without their fields, for outputs
// other than the report, of any 64-bit value (hours and megabytes then take
// as many digits as they need); below 2^32 the texts are the report's.
// They return the length written to `out`, which holds at least
// kTimeTextSize or kSizeTextSize bytes.
constexpr size_t kTimeTextSize = 24;
constexpr size_t kSizeTextSize = 24;
size_t timeText(uint64_t seconds, bool zeroHour, char* out);
size_t sizeText(uint64_t bytes, char* out);
