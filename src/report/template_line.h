// One template line cut apart once at its '#' and ',' into texts and tags,
// and its expansion into the report. A tag that takes over the rest of its
// line (NodeCycle, IfNodes, IfCycleNodes) expands the pieces after it
// itself, as often as it needs: a NodeCycle writes them once per node, and
// the line is never read again.
#pragma once

#include <cstddef>
#include <cstdint>

#include "report/report_context.h"
#include "config/line_reader.h"
#include "report/values.h"

constexpr int kTemplateLineSize = kTextLineSize;  // a line as readLine gives it

struct CompiledLine;

// The pieces of a compiled line from `first` on: what follows a tag.
struct LineRest {
  const CompiledLine* line = nullptr;
  int first = 0;
};

// What a tag, or the rest of a line, came to.
enum class TagResult {
  kWritten,  // its text is in the report
  kFailed,   // its message is printed; the report goes no further
};

// The handler of a tag keyword, with the tag's arguments after its first
// and second comma (null where there is none).
using TagHandler = TagResult (*)(ReportContext& report, const LineRest& rest, const char* first,
                                 const char* second);

struct CompiledLine {
  struct Piece {
    enum Kind : uint8_t {
      kEnd,        // the text ends the line
      kUnmatched,  // the text ends at a '#' that nothing closes
      kTag,        // a keyword's handler
      kValue,      // a value tag (evaluateField)
    };
    Kind kind = kEnd;
    bool takesRest = false;  // kTag: the handler expands the rest of the line
    bool compiled = false;   // kValue: read once into `value`
    const char* text = "";   // written before the tag
    size_t length = 0;
    const char* name = nullptr;  // the tag up to its first comma
    const char* first = nullptr;
    const char* second = nullptr;
    TagHandler handler = nullptr;
    CompiledValue value;
  };
  char text[kTemplateLineSize] = {};
  // Every piece but the last takes two bytes at least ("##").
  Piece pieces[kTemplateLineSize / 2 + 1];
  int count = 0;
};

// Cuts the first kTemplateLineSize - 1 bytes of `text` apart into `line`
// (a copy: `text` may go). It prints nothing and cannot fail: what fails
// does so, with its message, when the line is expanded.
void compileLine(const char* text, CompiledLine& line);

// Writes the pieces of the rest into the report: each text, then its tag,
// up to the line's end and its line feed (endTemplateLine), or a tag that
// takes over the rest. A text before a tag is written even if the tag then
// fails. kFailed after the failing tag printed its message ("\nERROR: No
// matched brace in template" for a '#' that nothing closes).
TagResult expandRest(ReportContext& report, const LineRest& rest);

// The last text of a template line and its line end, unless a tag took
// the rest of the line over (suppressNewline, which is cleared).
void endTemplateLine(ReportContext& report, const char* text, size_t length);
