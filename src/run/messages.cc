/*
 * Writes messages to the chosen stream and, while keeping is on, collects the same text as lines
 * in one process-wide log. Characters gather in `partial` across calls until a line end stores or
 * counts them. The two readers first end a pending line, so they belong after the last message.
 */
#include "run/messages.h"

#include <cstdarg>

namespace {

// One run per process: the message stream is the process's, like stdout.
struct MessageLog {
  FILE* stream = nullptr;  // null: standard output
  bool keep = false;
  std::vector<std::string> lines;
  std::string partial;  // the line being printed, not ended yet
  uint64_t notKept = 0;
};
MessageLog messageLog;

void keepLine(MessageLog& log) {
  // Blank lines are neither kept nor counted: "\n\nA\n" yields one line.
  if (log.partial.empty()) return;
  if (log.lines.size() < kKeptMessageLimit) {
    log.lines.push_back(log.partial);
  } else {
    ++log.notKept;
  }
  log.partial.clear();
}

void keepText(MessageLog& log, const char* text, size_t length) {
  for (size_t i = 0; i < length; ++i) {
    if (text[i] == '\n') {
      keepLine(log);
    } else if (log.lines.size() < kKeptMessageLimit || log.partial.empty()) {
      // Past the limit a line is only counted: one character stands for it.
      log.partial += text[i];
    }
  }
}

}  // namespace

void printMessage(const char* format, ...) {
  FILE* stream = messageLog.stream != nullptr ? messageLog.stream : stdout;
  va_list args;
  va_start(args, format);
  if (!messageLog.keep) {
    std::vfprintf(stream, format, args);
    va_end(args);
    return;
  }
  // Formatting uses up an argument list, so the copy leaves `args` fresh for a second pass.
  va_list copy;
  va_copy(copy, args);
  char small[256];
  const int length = std::vsnprintf(small, sizeof small, format, copy);
  va_end(copy);
  // The length excludes the final 0: 255 characters fit, 256 take the string. A negative length
  // (format error) prints nothing.
  if (length >= 0 && static_cast<size_t>(length) < sizeof small) {
    std::fwrite(small, 1, static_cast<size_t>(length), stream);
    keepText(messageLog, small, static_cast<size_t>(length));
  } else if (length >= 0) {
    std::string text(static_cast<size_t>(length) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), format, args);
    std::fwrite(text.data(), 1, static_cast<size_t>(length), stream);
    keepText(messageLog, text.data(), static_cast<size_t>(length));
  }
  va_end(args);
}

void sendMessagesTo(FILE* stream, bool keep) {
  // The stream is never closed here and must outlive its use.
  messageLog.stream = stream;
  messageLog.keep = keep;
}

const std::vector<std::string>& keptMessageLines() {
  keepLine(messageLog);
  return messageLog.lines;
}

uint64_t messageLinesNotKept() {
  keepLine(messageLog);
  return messageLog.notKept;
}
