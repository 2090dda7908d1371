// Text in the statistics page: the bytes of a title, a message or an
// address written so that they stand as text, in UTF-8, and its numbers.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The number in decimal digits, with a '-' before a negative one.
void appendInt(std::string& out, int64_t value);

// A number of the page's drawings: `value` rounded to `places` decimals
// (0 to 3; halves away from zero), its trailing zeros dropped ("12.5",
// "7"), after a '-' when it is negative. The same bytes on every machine:
// one product and one rounding, never fused.
void appendDecimal(std::string& out, double value, int places);

// The text with &, <, >, " and ' written as character references, so that
// it stands as text in an element or an attribute value, and other control
// characters than tab and line feed as U+FFFD. Bytes from 0x80 on are code
// page 437 (the station's own character set, as in Krel's messages), or
// with kUtf8 (a command line's text) those of well-formed UTF-8 are kept
// and only the others are taken as code page 437; a well-formed sequence of
// a C1 control (U+0080 to U+009F) or a noncharacter (U+FDD0 to U+FDEF,
// U+FFFE and U+FFFF of every plane) becomes one U+FFFD, as does a
// bidirectional embedding, override or isolate (U+202A to U+202E, U+2066
// to U+2069), which would turn the text that follows it around.
enum class TextBytes { kCp437, kUtf8 };
void appendHtmlText(std::string& out, std::string_view text,
                    TextBytes bytes = TextBytes::kUtf8);

// The bytes of the first `characters` characters of the text, counted as
// appendHtmlText reads them with kUtf8 (a well-formed UTF-8 sequence one
// character, any other byte one): the text cut there splits no character.
size_t htmlTextPrefix(std::string_view text, size_t characters);
