/*
 * Compares keywords without regard to ASCII case and trims texts within their own buffers, which
 * never need to grow.
 */
#include "config/text.h"

#include <cstring>

int keywordMatches(const char* text, const char* keyword, size_t length) {
  for (size_t i = 0; i < length; ++i) {
    if (upperAscii(text[i]) != upperAscii(keyword[i])) return 1;
    // Both end here: nothing lies beyond to compare.
    if (text[i] == '\0') return 0;
  }
  return 0;
}

void trimLeft(char* text) {
  size_t skip = std::strspn(text, " \t");
  // The two ranges overlap, hence memmove; the + 1 takes the terminator along.
  if (skip > 0) std::memmove(text, text + skip, std::strlen(text + skip) + 1);
}

void trimRight(char* text) {
  for (size_t i = std::strlen(text); i > 0; --i) {
    char c = text[i - 1];
    if (c == '\r' || c == '\n') {
      text[i - 1] = '\0';
    } else if (c != ' ' && c != '\t') {
      text[i] = '\0';
      return;
    }
  }
}
