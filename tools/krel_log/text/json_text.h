// JSON strings of the station's texts.
#pragma once

#include <string>
#include <string_view>

// Appends `text` to `out` as a JSON string, quotes included: its bytes read
// as code page 437 and written in UTF-8, with the quote, the backslash and
// the control characters escaped.
void appendJsonString(std::string& out, std::string_view text);
