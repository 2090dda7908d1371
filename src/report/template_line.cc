#include "report/template_line.h"

#include <cstring>
#include <string_view>

#include "run/message_texts.h"
#include "run/messages.h"
#include "config/text.h"
#include "report/graphs.h"
#include "report/loops.h"
#include "report/template.h"

namespace {

// Adapters from the tag text to the handlers; unused arguments are ignored.
// A tag that takes no argument and cannot fail:
template <void (*kTag)(ReportContext&)>
TagResult handleWriting(ReportContext& report, const LineRest&, const char*, const char*) {
  kTag(report);
  return TagResult::kWritten;
}
TagResult handleBusyGraph(ReportContext& report, const LineRest&, const char* first,
                          const char* second) {
  tagBusyGraph(report, first, second);
  return TagResult::kWritten;
}
TagResult handleTotalGraph(ReportContext& report, const LineRest&, const char* first,
                           const char* second) {
  return tagTotalGraph(report, first, second);
}
TagResult handleNodeCycle(ReportContext& report, const LineRest& rest, const char* first,
                          const char*) {
  return tagNodeCycle(report, rest, first);
}
TagResult handleIfNodes(ReportContext& report, const LineRest& rest, const char*, const char*) {
  return tagIfNodes(report, rest);
}
TagResult handleIfCycleNodes(ReportContext& report, const LineRest& rest, const char*,
                             const char*) {
  return tagIfCycleNodes(report, rest);
}

struct TagKeyword {
  std::string_view name;
  TagHandler handler;
  bool takesRest;
};

// Tried in this order; a name selects the first keyword it begins with.
constexpr TagKeyword kTagKeywords[] = {
    {"Scale", handleWriting<tagScale>, false},
    {"TimeLine", handleWriting<tagTimeLine>, false},
    {"Line", handleWriting<tagLine>, false},
    {"BusyGraph", handleBusyGraph, false},
    {"NodeGraph", handleWriting<tagNodeGraph>, false},
    {"BadGraph", handleWriting<tagBadGraph>, false},
    {"TotalGraph", handleTotalGraph, false},
    {"NodeCycle", handleNodeCycle, true},
    {"IfNodes", handleIfNodes, true},
    {"IfCycleNodes", handleIfCycleNodes, true},
    {"StartDate", handleWriting<tagStartDate>, false},
    {"StartTime", handleWriting<tagStartTime>, false},
    {"EndDate", handleWriting<tagEndDate>, false},
    {"EndTime", handleWriting<tagEndTime>, false},
};

// The keyword that a tag name selects, or null for a value.
const TagKeyword* tagKeywordFor(const char* name) {
  // Most tags are values: a keyword whose first letter differs is passed
  // over without comparing the rest.
  const char initial = upperAscii(name[0]);
  for (const TagKeyword& keyword : kTagKeywords) {
    if (upperAscii(keyword.name[0]) != initial) continue;
    if (keywordMatches(name, keyword.name)) return &keyword;
  }
  return nullptr;
}

// Cuts a tag text at its first two commas; the arguments after them, or
// null where there is none.
void splitTagArguments(char* tag, const char** first, const char** second) {
  // "A,b,c,d" gives the name "A", first "b" and second "c,d": later commas stay in the second
  // argument. "A," gives an empty first argument, not null.
  char* comma = std::strchr(tag, ',');
  *first = *second = nullptr;
  if (comma == nullptr) return;
  *comma++ = '\0';
  *first = comma;
  comma = std::strchr(comma, ',');
  if (comma == nullptr) return;
  *comma++ = '\0';
  *second = comma;
}

}  // namespace

void compileLine(const char* text, CompiledLine& line) {
  const size_t length = strnlen(text, kTemplateLineSize - 1);
  std::memcpy(line.text, text, length);
  line.text[length] = '\0';
  char* cursor = line.text;
  line.count = 0;
  for (;;) {
    // writeReport compiles each line into the same object, so the fields of an earlier line are
    // reset here. `value` is not, and counts only while `compiled` is true.
    CompiledLine::Piece& piece = line.pieces[line.count++];
    piece.text = cursor;
    piece.name = piece.first = piece.second = nullptr;
    piece.handler = nullptr;
    piece.takesRest = piece.compiled = false;
    char* open = std::strchr(cursor, '#');
    if (open == nullptr) {
      piece.kind = CompiledLine::Piece::kEnd;
      piece.length = std::strlen(cursor);
      return;
    }
    *open = '\0';
    piece.length = static_cast<size_t>(open - cursor);
    char* close = std::strchr(open + 1, '#');
    if (close == nullptr) {
      piece.kind = CompiledLine::Piece::kUnmatched;
      return;
    }
    *close = '\0';
    char* name = open + 1;
    // Only after the closing '#' has become a NUL: in "#Line#b,c" the search for commas would
    // otherwise run on into the text "b,c".
    splitTagArguments(name, &piece.first, &piece.second);
    piece.name = name;
    if (const TagKeyword* keyword = tagKeywordFor(name)) {
      piece.kind = CompiledLine::Piece::kTag;
      piece.handler = keyword->handler;
      piece.takesRest = keyword->takesRest;
    } else {
      piece.kind = CompiledLine::Piece::kValue;
      piece.compiled = compileValue(piece.name, piece.first, piece.second, piece.value);
    }
    // "a#Line#b" thus gives two pieces: "a" with the tag Line, then "b" as the end. After a tag
    // there is always another piece, if only an empty end.
    cursor = close + 1;
  }
}

TagResult expandRest(ReportContext& report, const LineRest& rest) {
  const CompiledLine& line = *rest.line;
  for (int i = rest.first; i < line.count; ++i) {
    const CompiledLine::Piece& piece = line.pieces[i];
    if (piece.kind == CompiledLine::Piece::kEnd) {
      endTemplateLine(report, piece.text, piece.length);
      return TagResult::kWritten;
    }
    reportWrite(report, piece.text, piece.length);
    switch (piece.kind) {
      case CompiledLine::Piece::kUnmatched:
        printMessage(report.messages, message::kNoMatchedBrace);
        return TagResult::kFailed;
      case CompiledLine::Piece::kTag:
        if (piece.handler(report, LineRest{&line, i + 1}, piece.first, piece.second) ==
            TagResult::kFailed) {
          return TagResult::kFailed;
        }
        if (piece.takesRest) {
          // The handler wrote the rest, or dropped it, and set
          // suppressNewline: the line ends with nothing more.
          endTemplateLine(report, "", 0);
          return TagResult::kWritten;
        }
        break;
      default:
        // A tag that evaluateField fails on was not compiled: it runs, to
        // print its message.
        if ((piece.compiled ? writeCompiledValue(report, piece.value)
                            : evaluateField(report, piece.name, piece.first, piece.second)) !=
            ValueResult::kWritten) {
          return TagResult::kFailed;
        }
        break;
    }
  }
  return TagResult::kWritten;
}

void endTemplateLine(ReportContext& report, const char* text, size_t length) {
  if (!report.suppressNewline) {
    reportWrite(report, text, length);
    reportWrite(report, "\n", 1);
  }
  report.suppressNewline = false;
}
