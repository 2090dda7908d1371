// Text helpers shared by the readers of the configuration and the template.
#pragma once

#include <cstddef>
#include <string_view>

// The letter upper-cased when it is one of a-z.
inline char upperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// True when `text` begins with `keyword`, each character upper-cased first
// (only a-z change). A text shorter than the keyword never matches, since
// its terminator differs from the keyword's character; nothing of `text`
// after its terminator is read.
bool keywordMatches(const char* text, std::string_view keyword);

// Removes leading blanks and tabs in place. CR and LF are kept.
void trimLeft(char* text);

// Walks from the end: CR and LF become terminators, blanks and tabs are
// passed over, and at the first other character the text is cut right after
// it. A text of only blanks and tabs (once CR/LF are gone) keeps them.
void trimRight(char* text);
