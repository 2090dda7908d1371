/*
 * Matches keyword prefixes and trims text within the caller's own buffer, without allocating.
 */
#include "config/text.h"

#include <cstring>

bool keywordMatches(const char* text, std::string_view keyword) {
  for (size_t i = 0; i < keyword.size(); ++i) {
    if (upperAscii(text[i]) != upperAscii(keyword[i])) return false;
    // Both end here: nothing lies beyond to compare.
    if (text[i] == '\0') return true;
  }
  return true;
}

void trimLeft(char* text) {
  size_t skip = std::strspn(text, " \t");
  // The regions overlap, hence memmove; the + 1 carries the terminator along.
  if (skip > 0) std::memmove(text, text + skip, std::strlen(text + skip) + 1);
}

void trimRight(char* text) {
  for (size_t i = std::strlen(text); i > 0; --i) {
    char c = text[i - 1];
    if (c == '\r' || c == '\n') {
      text[i - 1] = '\0';
    } else if (c != ' ' && c != '\t') {
      // For "ab \r\n" this cuts at index 2; with nothing trailing it rewrites the existing
      // terminator.
      text[i] = '\0';
      return;
    }
  }
}
