/*
 * Builds the whole message in one string before writing it to standard error; the two variadic
 * functions only wrap their arguments for complainWith.
 */
#include "command/complain.h"

#include <cstdio>
#include <string>

void complainWith(const char* command, bool usage, const char* format, va_list args) {
  const std::string name = command != nullptr ? std::string(" ") + command : std::string();
  std::string text = "krel-log" + name + ": ";
  va_list copy;
  // Measuring uses up a va_list, so it works on a copy and args is still unread for the second
  // vsnprintf.
  va_copy(copy, args);
  const int length = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  if (length > 0) {
    const size_t start = text.size();
    // One byte more for the null that vsnprintf writes; the next resize removes it.
    text.resize(start + static_cast<size_t>(length) + 1);
    std::vsnprintf(text.data() + start, static_cast<size_t>(length) + 1, format, args);
    text.resize(start + static_cast<size_t>(length));
  }
  text += '\n';
  if (usage) text += "Try 'krel-log" + name + " --help' for more information.\n";
  // One write: lines of two commands run at once do not mix.
  std::fwrite(text.data(), 1, text.size(), stderr);
}

void complain(const char* command, const char* format, ...) {
  va_list args;
  va_start(args, format);
  complainWith(command, false, format, args);
  va_end(args);
}

void complainOfUsage(const char* command, const char* format, ...) {
  va_list args;
  va_start(args, format);
  complainWith(command, true, format, args);
  va_end(args);
}
