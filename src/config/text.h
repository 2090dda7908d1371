// Text helpers shared by the readers of the configuration and the template.
#pragma once

#include <cstddef>

// The letter upper-cased when it is one of a-z.
inline char upperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Compares the first `length` characters of `text` and `keyword`, each
// upper-cased first (only a-z change). Returns 0 when all are equal, 1 at
// the first difference. A text shorter than `length` never matches, since
// its terminator differs from the keyword's character.
int keywordMatches(const char* text, const char* keyword, size_t length);

// Removes leading blanks and tabs in place. CR and LF are kept.
void trimLeft(char* text);

// Walks from the end: CR and LF become terminators, blanks and tabs are
// passed over, and at the first other character the text is cut right after
// it. A text of only blanks and tabs (once CR/LF are gone) keeps them.
void trimRight(char* text);
