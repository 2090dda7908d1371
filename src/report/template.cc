#include "report/template.h"

#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "config/line_reader.h"
#include "config/text.h"
#include "report/report_file.h"
#include "report/template_line.h"
#include "report/utf8_check.h"
#include "report/values.h"
#include "run/input_file.h"
#include "run/message_texts.h"
#include "run/messages.h"

namespace {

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

// The one warning for a template in UTF-8, a note: the report is written
// as it is (its bytes are the template's), and what is printed on standard
// output stays a run's own messages.
void warnUtf8Template(MessageSink& messages, const std::string& path) {
  printNote(messages, message::kUtf8Template, path.c_str(), shellWord(path).c_str(),
            shellWord(path + ".cp437").c_str());
}

}  // namespace

ReportStatus writeReport(ReportContext& report) {
  const std::string templatePath = report.settings.templatePath.value_or("");
  OpenedInput input = openInput(templatePath.c_str());
  FILE* templ = input.fd >= 0 ? fdopen(input.fd, "rb") : nullptr;
  if (input.fd >= 0 && templ == nullptr) {
    input.error = errno;
    close(input.fd);
  }
  if (templ == nullptr) {
    printMessage(report.messages, message::kTemplateNotOpened, templatePath.c_str());
    printNote(report.messages, message::kNoteCannotOpen, "TEMPLATE", templatePath.c_str(),
              refusalOf(input).text);
    return ReportStatus::kTemplateNotOpened;
  }

  // One report at a time: one left open is finished first.
  if (report.file.stream != nullptr && report.out.stream == report.file.stream) {
    closeReport(report);
  }
  const std::string statPath = report.settings.statPath.value_or("");
  // A temporary beside STATFILE, renamed over it by closeReport.
  if (!openReportFile(statPath, &report.file)) {
    const int openError = errno;
    printMessage(report.messages, message::kStatFileNotOpened, statPath.c_str());
    printNote(report.messages, message::kNoteCannotOpen, "STATFILE", statPath.c_str(),
              refusalOf(openError, report.file.refusedKind).text);
    std::fclose(templ);
    return ReportStatus::kStatFileNotOpened;
  }
  // The report's pieces are gathered in report.out: the stream hands
  // each large write straight to the file.
  std::setvbuf(report.file.stream, nullptr, _IONBF, 0);
  report.out.stream = report.file.stream;

  // A read that meets the end of the file stops the report (readLine), so
  // a last line without LF is never expanded, though the UTF-8 check reads
  // its bytes; a read that fails is no end of the file and the report is
  // not kept.
  LineReader reader;
  reader.file = templ;
  Utf8Check utf8;
  auto line = std::make_unique<CompiledLine>();
  for (;;) {
    const bool more = readLine(reader);
    if (reader.read) feedUtf8(utf8, reader.line, std::strlen(reader.line));
    if (!more) break;
    trimRight(reader.line);
    compileLine(reader.line, *line);
    if (expandRest(report, LineRest{line.get(), 0}) == TagResult::kFailed) {
      std::fclose(templ);
      printMessage(report.messages, message::kAtLine, reader.number);
      if (isUtf8Text(utf8, false)) warnUtf8Template(report.messages, templatePath);
      return ReportStatus::kLineFailed;
    }
  }
  const bool readFailed = lineReadFailed(reader);
  const int readError = errno;
  std::fclose(templ);
  if (readFailed) {
    dropOutput(report.out);
    discardReportFile(&report.file);
    printMessage(report.messages, message::kTemplateNotRead, templatePath.c_str());
    printNote(report.messages, message::kNoteCannotRead, "TEMPLATE", templatePath.c_str(),
              std::strerror(readError));
    return ReportStatus::kTemplateReadFailed;
  }
  if (isUtf8Text(utf8, true)) warnUtf8Template(report.messages, templatePath);
  return ReportStatus::kWritten;
}

namespace {

void writeBlanks(ReportContext& report, uint64_t count) {
  static constexpr char kBlanks[] = "                                                                ";
  constexpr uint64_t kChunk = sizeof kBlanks - 1;
  // A report whose writing failed is not kept: the rest of a wide field
  // (up to 2^31 blanks) is not worth writing.
  while (count > 0 && !report.out.failed) {
    const uint64_t part = count < kChunk ? count : kChunk;
    reportWrite(report, kBlanks, static_cast<size_t>(part));
    count -= part;
  }
}

}  // namespace

void reportField(ReportContext& report, const char* text, size_t length, uint64_t width,
                 bool leftAligned) {
  const uint64_t blanks = width > length ? width - length : 0;
  if (!leftAligned) writeBlanks(report, blanks);
  reportWrite(report, text, length);
  if (leftAligned) writeBlanks(report, blanks);
}

void reportPrintf(ReportContext& report, const char* format, ...) {
  if (report.out.stream == nullptr) return;
  char text[256];
  va_list arguments;
  va_start(arguments, format);
  const int length = std::vsnprintf(text, sizeof text, format, arguments);
  va_end(arguments);
  if (length < 0) {
    report.out.failed = true;
  } else if (static_cast<size_t>(length) < sizeof text) {
    reportWrite(report, text, static_cast<size_t>(length));
  } else {
    flushReport(report);
    va_start(arguments, format);
    if (std::vfprintf(report.out.stream, format, arguments) < 0) report.out.failed = true;
    va_end(arguments);
  }
}

void closeReport(ReportContext& report) {
  FILE* stream = report.out.stream;
  if (stream == nullptr) return;
  flushReport(report);
  report.out.stream = nullptr;

  bool failed = report.out.failed;
  report.out.failed = false;
  std::string path = report.settings.statPath.value_or("");
  if (stream == report.file.stream) {
    path = report.file.path;
    // A failed report is not put in place: the old one stays.
    if (!commitReportFile(&report.file, failed)) {
      failed = true;
    } else if (report.file.pending.folderError != 0) {
      printNote(report.messages, message::kNoteFolderNotSynced, path.c_str(),
                std::strerror(report.file.pending.folderError));
    }
  } else {
    if (std::fflush(stream) != 0 || std::ferror(stream)) failed = true;
    if (std::fclose(stream) != 0) failed = true;
  }
  if (failed) printMessage(report.messages, message::kStatFileNotWritten, path.c_str());
}
