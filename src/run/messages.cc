/*
 * Formats messages and notes, writes them to their streams and, in a keeping sink, also splits the
 * same text into lines. Text without a line end waits in `partial`, so successive calls can build
 * one line. Printing and the two readers all close lines through keepLine, which applies the cap
 * and counts the excess.
 */
#include "run/messages.h"

#include <cstdarg>

namespace {

// An empty line is neither kept nor counted, so "\nERROR: x\n" gives one line and a repeated call
// changes nothing.
void keepLine(MessageSink& sink) {
  if (sink.partial.empty()) return;
  if (sink.lines.size() < kKeptMessageLimit) {
    sink.lines.push_back(sink.partial);
  } else {
    ++sink.notKept;
  }
  sink.partial.clear();
}

void keepText(MessageSink& sink, const char* text, size_t length) {
  for (size_t i = 0; i < length; ++i) {
    if (text[i] == '\n') {
      keepLine(sink);
    } else if (sink.lines.size() < kKeptMessageLimit || sink.partial.empty()) {
      // Past the limit a line is only counted: one character stands for it.
      sink.partial += text[i];
    }
  }
}

}  // namespace

void printMessage(MessageSink& sink, const char* format, ...) {
  FILE* stream = sink.stream;
  va_list args;
  va_start(args, format);
  if (!sink.keep) {
    std::vfprintf(stream, format, args);
    va_end(args);
    return;
  }
  // Formatting uses up a va_list: the first try takes a copy, leaving `args` for the second.
  va_list copy;
  va_copy(copy, args);
  char small[256];
  const int length = std::vsnprintf(small, sizeof small, format, copy);
  va_end(copy);
  // 255 characters fit with the terminating null; 256 are formatted again on the heap. A negative
  // length, a formatting error, prints nothing.
  if (length >= 0 && static_cast<size_t>(length) < sizeof small) {
    std::fwrite(small, 1, static_cast<size_t>(length), stream);
    keepText(sink, small, static_cast<size_t>(length));
  } else if (length >= 0) {
    std::string text(static_cast<size_t>(length) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), format, args);
    std::fwrite(text.data(), 1, static_cast<size_t>(length), stream);
    keepText(sink, text.data(), static_cast<size_t>(length));
  }
  va_end(args);
}

void printNote(MessageSink& sink, const char* format, ...) {
  va_list args;
  va_start(args, format);
  if (!sink.keep) {
    std::vfprintf(sink.notes, format, args);
    va_end(args);
    std::fflush(sink.notes);
    return;
  }
  va_list copy;
  va_copy(copy, args);
  const int length = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  if (length > 0) {
    std::string text(static_cast<size_t>(length) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), format, args);
    text.resize(static_cast<size_t>(length));
    std::fwrite(text.data(), 1, text.size(), sink.notes);
    // A note ends its lines: one the messages left open is ended first.
    keepLine(sink);
    keepText(sink, text.data(), text.size());
    keepLine(sink);
    size_t start = 0;
    // "a\n\nb\n" gives "a" and "b": at the empty line `end` equals `start`.
    while (start < text.size() && sink.noteLines.size() < kKeptMessageLimit) {
      size_t end = text.find('\n', start);
      if (end == std::string::npos) end = text.size();
      if (end > start) sink.noteLines.push_back(text.substr(start, end - start));
      start = end + 1;
    }
  }
  va_end(args);
  std::fflush(sink.notes);
}

// Closes an open line first, so text printed later starts a new one.
const std::vector<std::string>& keptMessageLines(MessageSink& sink) {
  keepLine(sink);
  return sink.lines;
}

uint64_t messageLinesNotKept(MessageSink& sink) {
  keepLine(sink);
  return sink.notKept;
}
