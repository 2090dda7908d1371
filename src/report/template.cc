#include "report/template.h"

#include <sys/stat.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "app/messages.h"
#include "config/line_reader.h"
#include "config/text.h"
#include "report/graphs.h"
#include "report/loops.h"
#include "report/report_file.h"
#include "report/utf8_check.h"
#include "report/values.h"

namespace {

// The report that writeReport opened: one per process. Its path is kept
// because the settings may be released before the report is closed.
ReportFile openReport;

// Adapters from the tag text to the handlers; unused arguments are ignored.
int handleScale(RunState& run, char*, char*, char*) { tagScale(run); return 0; }
int handleTimeLine(RunState& run, char*, char*, char*) { tagTimeLine(run); return 0; }
int handleLine(RunState& run, char*, char*, char*) { tagLine(run); return 0; }
int handleBusyGraph(RunState& run, char*, char* first, char* second) {
  tagBusyGraph(run, first, second);
  return 0;
}
int handleNodeGraph(RunState& run, char*, char*, char*) { tagNodeGraph(run); return 0; }
int handleBadGraph(RunState& run, char*, char*, char*) { tagBadGraph(run); return 0; }
int handleTotalGraph(RunState& run, char*, char* first, char* second) {
  return tagTotalGraph(run, first, second);
}
int handleNodeCycle(RunState& run, char* remainder, char* first, char*) {
  return tagNodeCycle(run, remainder, first);
}
int handleIfNodes(RunState& run, char* remainder, char*, char*) {
  return tagIfNodes(run, remainder);
}
int handleIfCycleNodes(RunState& run, char* remainder, char*, char*) {
  return tagIfCycleNodes(run, remainder);
}
int handleStartDate(RunState& run, char*, char*, char*) { return tagStartDate(run); }
int handleStartTime(RunState& run, char*, char*, char*) { return tagStartTime(run); }
int handleEndDate(RunState& run, char*, char*, char*) { return tagEndDate(run); }
int handleEndTime(RunState& run, char*, char*, char*) { return tagEndTime(run); }

struct TagKeyword {
  const char* name;
  size_t length;
  TagHandler handler;
};

// Tried in this order; a name selects the first keyword it begins with.
constexpr TagKeyword kTagKeywords[] = {
    {"Scale", 5, handleScale},
    {"TimeLine", 8, handleTimeLine},
    {"Line", 4, handleLine},
    {"BusyGraph", 9, handleBusyGraph},
    {"NodeGraph", 9, handleNodeGraph},
    {"BadGraph", 8, handleBadGraph},
    {"TotalGraph", 10, handleTotalGraph},
    {"NodeCycle", 9, handleNodeCycle},
    {"IfNodes", 7, handleIfNodes},
    {"IfCycleNodes", 12, handleIfCycleNodes},
    {"StartDate", 9, handleStartDate},
    {"StartTime", 9, handleStartTime},
    {"EndDate", 7, handleEndDate},
    {"EndTime", 7, handleEndTime},
};

// Opens the report (openReportFile: a temporary beside STATFILE, renamed
// over it by closeReport), or gives null.
FILE* openStatFile(const std::string& path) {
  if (!openReportFile(path, &openReport)) return nullptr;
  return openReport.stream;
}

// A path as a shell word: quoted unless it holds only harmless characters.
std::string shellWord(const std::string& text) {
  const bool plain = !text.empty() && text.find_first_not_of(
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_./+,:@%=-") ==
      std::string::npos;
  // A path that begins with a minus sign is no option of iconv's.
  if (plain) return text[0] == '-' ? "./" + text : text;
  std::string word = "'";
  for (char c : text) word += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return word + "'";
}

// The one warning for a template in UTF-8, on standard error: the report
// is written as it is (its bytes are the template's), and what is printed
// on standard output stays a run's own messages.
void warnUtf8Template(const std::string& path) {
  const std::string word = shellWord(path);
  std::fprintf(stderr,
               "krel: warning: template %s is in UTF-8, but the report is written in code page "
               "437 (each character beyond ASCII becomes 2 to 4 characters); convert it with: "
               "iconv -f UTF-8 -t CP437 %s > %s\n",
               path.c_str(), word.c_str(), shellWord(path + ".cp437").c_str());
  std::fflush(stderr);
}

}  // namespace

int writeReport(RunState& run) {
  const std::string templatePath = run.settings.templatePath.value_or("");
  FILE* templ = std::fopen(templatePath.c_str(), "rb");
  // A folder opens on Linux but can never be read; taking it as an empty
  // template would empty the report.
  struct stat info;
  if (templ != nullptr && (fstat(fileno(templ), &info) != 0 || S_ISDIR(info.st_mode))) {
    std::fclose(templ);
    templ = nullptr;
  }
  if (templ == nullptr) {
    printMessage("\nERROR: Can not open template file %s\n", templatePath.c_str());
    return -1;
  }

  // One report at a time: one left open is finished first.
  if (openReport.stream != nullptr && run.reportStream == openReport.stream) closeReport(run);
  const std::string statPath = run.settings.statPath.value_or("");
  FILE* report = openStatFile(statPath);
  if (report == nullptr) {
    printMessage("\nERROR: Can not open statfile %s\n", statPath.c_str());
    std::fclose(templ);
    return 3;
  }
  // The report's pieces are gathered in run.reportBuffer: the stream
  // hands each large write straight to the file.
  std::setvbuf(report, nullptr, _IONBF, 0);
  run.reportStream = report;

  // A read that meets the end of the file stops the report (readLine), so
  // a last line without LF is never expanded, though the UTF-8 check reads
  // its bytes; a read that fails is no end of the file and the report is
  // not kept.
  LineReader reader;
  reader.file = templ;
  Utf8Check utf8;
  for (;;) {
    const bool more = readLine(reader);
    if (reader.read) feedUtf8(utf8, reader.line, std::strlen(reader.line));
    if (!more) break;
    trimRight(reader.line);
    if (expandLine(run, reader.line) != 0) {
      std::fclose(templ);
      printMessage(" at line %d\n", reader.number);
      if (isUtf8Text(utf8, false)) warnUtf8Template(templatePath);
      return -1;
    }
  }
  const bool readFailed = lineReadFailed(reader);
  std::fclose(templ);
  if (readFailed) {
    run.reportBuffered = 0;
    run.reportStream = nullptr;
    run.reportWriteFailed = false;
    discardReportFile(&openReport);
    printMessage("\nERROR: Can not read template file %s\n", templatePath.c_str());
    return kTemplateReadFailed;
  }
  if (isUtf8Text(utf8, true)) warnUtf8Template(templatePath);
  return 0;
}

int expandLine(RunState& run, char* line) {
  char* cursor = line;
  for (;;) {
    char* open = std::strchr(cursor, '#');
    if (open == nullptr) {
      endTemplateLine(run, cursor, std::strlen(cursor));
      return 0;
    }
    // The text before the tag is written even if the tag then fails.
    *open = '\0';
    reportWrite(run, cursor, static_cast<size_t>(open - cursor));

    char* close = std::strchr(open + 1, '#');
    if (close == nullptr) {
      printMessage("\nERROR: No matched brace in template");
      return -1;
    }
    *close = '\0';
    char* remainder = close + 1;
    if (splitTag(run, open + 1, remainder) != 0) return -1;
    // The handler may have cut or emptied the remainder.
    cursor = remainder;
  }
}

void endTemplateLine(RunState& run, const char* text, size_t length) {
  if (!run.suppressNewline) {
    reportWrite(run, text, length);
    reportWrite(run, "\n", 1);
  }
  run.suppressNewline = false;
}

void splitTagArguments(char* tag, char** first, char** second) {
  *first = std::strchr(tag, ',');
  *second = nullptr;
  if (*first != nullptr) {
    *(*first)++ = '\0';
    *second = std::strchr(*first, ',');
    if (*second != nullptr) *(*second)++ = '\0';
  }
}

int splitTag(RunState& run, char* tag, char* remainder) {
  char* first = nullptr;
  char* second = nullptr;
  splitTagArguments(tag, &first, &second);
  return dispatchTag(run, remainder, tag, first, second);
}

TagHandler tagHandlerFor(const char* name) {
  // Most tags are values: a keyword whose first letter differs is passed
  // over without comparing the rest.
  const char initial = upperAscii(name[0]);
  for (const TagKeyword& keyword : kTagKeywords) {
    if (upperAscii(keyword.name[0]) != initial) continue;
    if (keywordMatches(name, keyword.name, keyword.length) == 0) return keyword.handler;
  }
  return nullptr;
}

bool takesRemainder(TagHandler handler) {
  return handler == handleNodeCycle || handler == handleIfNodes || handler == handleIfCycleNodes;
}

int dispatchTag(RunState& run, char* remainder, char* name, char* first,
                char* second) {
  if (const TagHandler handler = tagHandlerFor(name)) {
    return handler(run, remainder, first, second);
  }
  return evaluateField(run, name, first, second);
}

namespace {

void streamWrite(RunState& run, const char* data, size_t size) {
  // The report is written by one thread: the stream need not be locked.
#if defined(__GLIBC__)
  if (fwrite_unlocked(data, 1, size, run.reportStream) != size) run.reportWriteFailed = true;
#else
  if (std::fwrite(data, 1, size, run.reportStream) != size) run.reportWriteFailed = true;
#endif
}

}  // namespace

void flushReport(RunState& run) {
  if (run.reportStream != nullptr && run.reportBuffered > 0) {
    streamWrite(run, run.reportBuffer.get(), run.reportBuffered);
  }
  run.reportBuffered = 0;
}

void reportWriteSlow(RunState& run, const char* data, size_t size) {
  if (run.reportStream == nullptr || size == 0) return;
  if (run.reportBuffer == nullptr) {
    run.reportBuffer = std::unique_ptr<char[]>(new char[kReportBufferSize]);
    run.reportBuffered = 0;
  }
  if (size > kReportBufferSize - run.reportBuffered) {
    flushReport(run);
    if (size >= kReportBufferSize) {
      streamWrite(run, data, size);
      return;
    }
  }
  std::memcpy(run.reportBuffer.get() + run.reportBuffered, data, size);
  run.reportBuffered += size;
}

namespace {

void writeBlanks(RunState& run, uint64_t count) {
  static constexpr char kBlanks[] = "                                                                ";
  constexpr uint64_t kChunk = sizeof kBlanks - 1;
  // A report whose writing failed is not kept: the rest of a wide field
  // (up to 2^31 blanks) is not worth writing.
  while (count > 0 && !run.reportWriteFailed) {
    const uint64_t part = count < kChunk ? count : kChunk;
    reportWrite(run, kBlanks, static_cast<size_t>(part));
    count -= part;
  }
}

}  // namespace

void reportField(RunState& run, const char* text, size_t length, uint64_t width,
                 bool leftAligned) {
  const uint64_t blanks = width > length ? width - length : 0;
  if (!leftAligned) writeBlanks(run, blanks);
  reportWrite(run, text, length);
  if (leftAligned) writeBlanks(run, blanks);
}

void reportPrintf(RunState& run, const char* format, ...) {
  if (run.reportStream == nullptr) return;
  char text[256];
  va_list arguments;
  va_start(arguments, format);
  const int length = std::vsnprintf(text, sizeof text, format, arguments);
  va_end(arguments);
  if (length < 0) {
    run.reportWriteFailed = true;
  } else if (static_cast<size_t>(length) < sizeof text) {
    reportWrite(run, text, static_cast<size_t>(length));
  } else {
    flushReport(run);
    va_start(arguments, format);
    if (std::vfprintf(run.reportStream, format, arguments) < 0) run.reportWriteFailed = true;
    va_end(arguments);
  }
}

void closeReport(RunState& run) {
  FILE* stream = run.reportStream;
  if (stream == nullptr) return;
  flushReport(run);
  run.reportStream = nullptr;

  bool failed = run.reportWriteFailed;
  run.reportWriteFailed = false;
  std::string path = run.settings.statPath.value_or("");
  if (stream == openReport.stream) {
    path = openReport.path;
    // A failed report is not put in place: the old one stays.
    if (!commitReportFile(&openReport, failed)) failed = true;
  } else {
    if (std::fflush(stream) != 0 || std::ferror(stream)) failed = true;
    if (std::fclose(stream) != 0) failed = true;
  }
  if (failed) printMessage("\nERROR: Can not write statfile %s\n", path.c_str());
}
