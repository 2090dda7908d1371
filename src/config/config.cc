#include "config/config.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "config/line_reader.h"
#include "config/text.h"
#include "run/input_file.h"
#include "run/message_texts.h"
#include "run/messages.h"

namespace {

// The length of STATFILE, the longest keyword along with three others; a longer one in the table
// would overrun KeywordLine::keyword.
constexpr size_t kMaxKeywordLength = 8;

bool isDigit(char c) { return c >= '0' && c <= '9'; }
// 24 letters, one for each hour: A is 0 and X is 23.
bool isWindowLetter(char c) { return upperAscii(c) >= 'A' && upperAscii(c) <= 'X'; }

// Removes the first ';' and everything after it.
void cutComment(char* line) {
  char* comment = std::strchr(line, ';');
  if (comment != nullptr) *comment = '\0';
}

// True when the text holds only the characters 0-9 and '-' (empty too).
bool isNumberText(const char* text) {
  for (; *text != '\0'; ++text) {
    if (!isDigit(*text) && *text != '-') return false;
  }
  return true;
}

// Reads an optional minus and digits up to the first non-digit; no digits
// gives 0. Values outside the signed 32-bit range set *inRange false.
int32_t numberValue(const char* text, bool* inRange) {
  bool ignored;
  if (inRange == nullptr) inRange = &ignored;
  *inRange = true;
  bool negative = *text == '-';
  if (negative) ++text;
  // The magnitude of INT32_MIN; anything beyond it is out of range anyway.
  constexpr int64_t kLimit = int64_t{1} << 31;
  int64_t magnitude = 0;
  for (; isDigit(*text); ++text) {
    magnitude = magnitude * 10 + (*text - '0');
    // Stopping here keeps the 64-bit product from overflowing, however many digits follow.
    if (magnitude > kLimit) break;
  }
  // The negative side reaches one further: -2147483648 is in range, 2147483648 is not.
  if (magnitude > (negative ? kLimit : kLimit - 1)) {
    *inRange = false;
    return 0;
  }
  return static_cast<int32_t>(negative ? -magnitude : magnitude);
}

// Ends a text at its first blank (a tab does not end it).
void firstWord(char* text) {
  char* blank = std::strchr(text, ' ');
  if (blank != nullptr) *blank = '\0';
}

// Sets gridHours and slotsPerHour from the window.
void updateTimeGrid(RunSettings& settings) {
  const WorkWindow& window = settings.workWindow;
  int32_t gridHours = int32_t{window.end.hour} - int32_t{window.start.hour};
  if (gridHours <= 0) gridHours += 24;
  if (window.end.minute != 0) gridHours += 1;
  int32_t slots = gridHours > 0 ? 58 / gridHours : 6;
  settings.timeGrid.gridHours = gridHours;
  settings.timeGrid.slotsPerHour = slots > 6 ? 6 : slots;
}

// A keyword line split at the keyword's length: the keyword as written in
// the file, and the cleaned value after the one separator character.
struct KeywordLine {
  char keyword[kMaxKeywordLength + 1];
  // Points into the caller's line buffer and is valid only as long as that line.
  char* value;
};

KeywordLine splitKeywordLine(char* line, size_t keywordLength) {
  KeywordLine split;
  std::memcpy(split.keyword, line, keywordLength);
  split.keyword[keywordLength] = '\0';
  // The character right after the keyword is a separator, whatever it is.
  split.value = line[keywordLength] == '\0' ? line + keywordLength : line + keywordLength + 1;
  trimLeft(split.value);
  trimRight(split.value);
  return split;
}

bool reportDuplicate(MessageSink& messages, const KeywordLine& split) {
  printMessage(messages, message::kDuplicateKeyword, split.keyword);
  return false;
}

bool reportInvalid(MessageSink& messages, const char* value) {
  printMessage(messages, message::kInvalidValue, value);
  return false;
}

bool setTextSetting(MessageSink& messages, std::optional<std::string>& field, char* line,
                    size_t keywordLength) {
  KeywordLine split = splitKeywordLine(line, keywordLength);
  if (field.has_value()) return reportDuplicate(messages, split);
  field = split.value;
  return true;
}

bool setNumberSetting(MessageSink& messages, int32_t& field, char* line, size_t keywordLength) {
  KeywordLine split = splitKeywordLine(line, keywordLength);
  if (field != notGiven) return reportDuplicate(messages, split);
  if (!isNumberText(split.value)) return reportInvalid(messages, split.value);
  bool inRange = true;
  int32_t number = numberValue(split.value, &inRange);
  if (!inRange) return reportInvalid(messages, split.value);
  field = number;
  return true;
}

// Hour of a window letter, shifted by the TZ setting into 0..23. Without a
// TZ line before WORKTIME the hours are not shifted.
uint8_t letterHour(char letter, int32_t tzHours) {
  int32_t hour = upperAscii(letter) - 'A';
  if (tzHours == notGiven) return static_cast<uint8_t>(hour);
  // Reducing the offset first keeps any TZ, INT32_MIN included, in range.
  int32_t shifted = (hour - tzHours % 24) % 24;
  // The remainder keeps the sign of the dividend: 'C' (hour 2) with TZ 3 gives -1, which becomes
  // 23.
  return static_cast<uint8_t>(shifted < 0 ? shifted + 24 : shifted);
}

TimeOfDay letterTime(char letter, int32_t tzHours) {
  TimeOfDay time;
  time.hour = letterHour(letter, tzHours);
  // The letter's case carries the minutes: unshifted, 'B' is 01:00 and 'b' is 01:30.
  time.minute = (letter >= 'a' && letter <= 'z') ? 30 : 0;
  time.second = 0;
  return time;
}

bool setLetterWindow(RunSettings& settings, char first, char second) {
  settings.workWindow.span = WindowSpan::kHours;
  settings.workWindow.start = letterTime(first, settings.tzHours);
  settings.workWindow.end = letterTime(second, settings.tzHours);
  updateTimeGrid(settings);
  return true;
}

// Both characters must be digits already; the largest result, 99, fits the byte.
uint8_t twoDigits(const char* text) {
  return static_cast<uint8_t>((text[0] - '0') * 10 + (text[1] - '0'));
}

// "HH:MM-HH:MM" with hours 0..23 and minutes 0..59, the ranges that the
// period bounds and the graph columns are built on.
bool setClockWindow(RunSettings& settings, MessageSink& messages, const char* value) {
  static const char kShape[] = "99:99-99:99";
  if (std::strlen(value) != sizeof kShape - 1) return reportInvalid(messages, value);
  for (size_t i = 0; i < sizeof kShape - 1; ++i) {
    bool fits = kShape[i] == '9' ? isDigit(value[i]) : value[i] == kShape[i];
    if (!fits) return reportInvalid(messages, value);
  }
  TimeOfDay start{twoDigits(value), twoDigits(value + 3), 0};
  TimeOfDay end{twoDigits(value + 6), twoDigits(value + 9), 0};
  if (start.hour > 23 || end.hour > 23 || start.minute > 59 || end.minute > 59) {
    return reportInvalid(messages, value);
  }
  settings.workWindow.span = WindowSpan::kHours;
  settings.workWindow.start = start;
  settings.workWindow.end = end;
  updateTimeGrid(settings);
  return true;
}

bool parseWorkTime(RunSettings& settings, MessageSink& messages, char* line, size_t keywordLength) {
  KeywordLine split = splitKeywordLine(line, keywordLength);
  if (settings.workWindow.span != WindowSpan::kNotGiven) return reportDuplicate(messages, split);
  const char* value = split.value;
  size_t length = std::strlen(value);
  if (keywordMatches(value, "CM")) {
    settings.workWindow.span = WindowSpan::kWholeDay;
    settings.workWindow.start = TimeOfDay{0, 0, 0};
    settings.workWindow.end = TimeOfDay{23, 59, 59};
    settings.timeGrid.gridHours = 24;
    settings.timeGrid.slotsPerHour = 2;
    return true;
  }
  if (length == 2 && isWindowLetter(value[0]) && isWindowLetter(value[1])) {
    return setLetterWindow(settings, value[0], value[1]);
  }
  if (length == 3 && upperAscii(value[0]) == 'T' && isWindowLetter(value[1]) &&
      isWindowLetter(value[2])) {
    return setLetterWindow(settings, value[1], value[2]);
  }
  return setClockWindow(settings, messages, value);
}

// The keywords, each with the setting it gives and whether the run needs
// it. Tested in this order, and the needed ones checked in it; no keyword
// is the beginning of another.
enum class Kind { Number, Text, WorkTime };
struct Keyword {
  const char* name;
  Kind kind;
  int32_t Settings::*number;
  std::optional<std::string> Settings::*text;
  bool required;
};
constexpr Keyword kKeywords[] = {
    {"CRASH", Kind::Number, &Settings::crashSeconds, nullptr, false},
    {"LOGFILE", Kind::Text, nullptr, &Settings::logPath, true},
    {"STATFILE", Kind::Text, nullptr, &Settings::statPath, true},
    {"TEMPLATE", Kind::Text, nullptr, &Settings::templatePath, true},
    {"STARTDAY", Kind::Number, &Settings::startDay, nullptr, true},
    {"ENDDAY", Kind::Number, &Settings::endDay, nullptr, true},
    {"WORKTIME", Kind::WorkTime, nullptr, nullptr, true},
    {"TZ", Kind::Number, &Settings::tzHours, nullptr, false},
};

// True when the configuration gave the keyword's setting.
bool given(const RunSettings& settings, const Keyword& keyword) {
  switch (keyword.kind) {
    case Kind::Number: return settings.*keyword.number != notGiven;
    case Kind::Text: return (settings.*keyword.text).has_value();
    case Kind::WorkTime: return settings.workWindow.span != WindowSpan::kNotGiven;
  }
  return false;
}

}  // namespace

bool interpretConfigLine(RunSettings& settings, MessageSink& messages, char* line) {
  for (const Keyword& keyword : kKeywords) {
    size_t length = std::strlen(keyword.name);
    if (!keywordMatches(line, keyword.name)) continue;
    switch (keyword.kind) {
      case Kind::Number: return setNumberSetting(messages, settings.*keyword.number, line, length);
      case Kind::Text: return setTextSetting(messages, settings.*keyword.text, line, length);
      case Kind::WorkTime: return parseWorkTime(settings, messages, line, length);
    }
  }
  firstWord(line);
  printMessage(messages, message::kUnknownKeyword, line);
  return false;
}

bool readConfig(RunSettings& settings, MessageSink& messages, const char* path) {
  OpenedInput input = openInput(path);
  FILE* file = input.fd >= 0 ? fdopen(input.fd, "rb") : nullptr;
  if (input.fd >= 0 && file == nullptr) {
    input.error = errno;
    close(input.fd);
  }
  if (file == nullptr) {
    printMessage(messages, message::kConfigNotOpened, path);
    printNote(messages, message::kNoteCannotOpen, "config file", path, refusalOf(input).text);
    return false;
  }
  // A read that meets the end of the file is not interpreted: a last line
  // without a line feed is ignored.
  LineReader reader;
  reader.file = file;
  while (readLine(reader)) {
    char* line = reader.line;
    cutComment(line);
    trimLeft(line);
    trimRight(line);
    if (line[0] == '\0') continue;
    if (!interpretConfigLine(settings, messages, line)) {
      std::fclose(file);
      printMessage(messages, message::kAtLine, reader.number);
      return false;
    }
  }
  // A read that failed is no end of the file: what follows was never seen.
  const bool readFailed = lineReadFailed(reader);
  const int readError = errno;
  std::fclose(file);
  if (readFailed) {
    printMessage(messages, message::kConfigNotRead, path);
    printNote(messages, message::kNoteCannotRead, "config file", path, std::strerror(readError));
    return false;
  }
  return true;
}

bool checkRequiredKeywords(const RunSettings& settings, MessageSink& messages) {
  for (const Keyword& keyword : kKeywords) {
    if (!keyword.required || given(settings, keyword)) continue;
    printMessage(messages, message::kKeywordNotFound, keyword.name);
    return false;
  }
  return true;
}
