#include "config/text.h"
int keywordMatches(const char*, const char*, size_t) { return 1; }
void trimLeft(char*) {}
void trimRight(char*) {}
