// The page's figures as people read them: counts with their thousands
// apart, sizes to one rule of rounding, shares of a whole. Every number
// that the page writes as text for a reader goes through these; the
// exact values that programs read (data-value) stay plain digits.
#pragma once

#include <cstdint>
#include <string>

// A count in decimal with a comma between each group of three digits
// ("1,224,614", "999", "-12,000").
void appendCount(std::string& out, int64_t value);

// A size in bytes to the page's one rule, decimal units of 1000: below
// 1000 bytes the bytes themselves ("0 B", "999 B"); from there the
// smallest of kB, MB, GB, TB, PB and EB in which the rounded figure stays
// below 1000, to the nearest tenth below 100 of the unit with its ".0"
// kept ("1.0 kB", "99.9 kB", "2.1 GB") and to the nearest whole from 100
// on ("100 kB" for 99,960 bytes, "999 kB"); halves round up, so 999,500
// bytes are "1.0 MB". Sizes so rounded add up as the reader adds them,
// to within a tenth.
void appendSize(std::string& out, uint64_t bytes);

// The share of `part` in `whole` (part <= whole) in percent, to the
// nearest tenth from 1% on ("12.5%", "1.0%", "100.0%") and to two
// significant digits below it ("0.47%", "0.0063%"), so that the shares of
// many small parts stay apart; "0%" of nothing.
void appendShare(std::string& out, uint64_t part, uint64_t whole);
