// The text form of event-log records, shared by `krel-log dump` (binary to
// text) and `krel-log compose` (text to binary). One line per record;
// fields are separated by blanks or tabs:
//
//   line    = blank | "#" text | "hex" {byte} | when event
//   when    = date time [offset] | "@" epoch
//   date    = YYYY-MM-DD          time = hh:mm:ss (00:00:00 to 23:59:59)
//   offset  = ("+" | "-") hhmm [ss]  local time minus UTC; it alone decides
//             the moment. Without it the zone (TZ) decides: a repeated
//             local time is its later occurrence, a skipped one the moment
//             of the change.
//   event   = ("Answer" | "Dial" | "Terminal" | "BBS" | "External") duration
//           | ("Incoming" | "Outgoing") duration address {counter} [reserved]
//           | "Mark"
//           | "ByteMark" ["byte=" n]             n 0..255
//           | "code=" n duration                 n 0..255 without a name
//   address = zone ":" net "/" node ["." point]  each 0..65535
//   counter = up to six: sentMail recvMail sentEcho recvEcho sentFiles
//             recvFiles, each 0..2^32-1; those left out are 0
//   reserved = "reserved=" and 40 hex digits: the 3 reserved session bytes
//             at offset 8, then the 17 at offset 39
//   byte    = two hex digits; a "hex" line stands for its bytes as they are
//
// Durations and epochs are decimal, 0..2^32-1. Dump writes every record
// with date, time and offset, all six counters, and "byte=" and "reserved="
// only when not zero, so that compose gives back the same bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "log/record.h"
#include "time/local_time.h"

// The line of one decoded whole record, without a line end, in the local
// time of the zone (TZ).
std::string formatRecord(LocalClock& clock, const LogRecord& record);

// The line "hex .." of raw bytes, without a line end.
std::string formatHex(const uint8_t* bytes, size_t size);

// Appends the bytes that one line of text stands for to `out`: nothing for
// a blank line or a comment. Returns false with the reason in `error` (and
// `out` unchanged) when the line is not valid.
bool parseLine(const std::string& line, std::vector<uint8_t>& out, std::string& error);
