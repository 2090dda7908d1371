#include "report/loops.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "report/patterns.h"
#include "report/template.h"
#include "report/values.h"
#include "run/messages.h"

const char* const monthNames[13] = {"???", "Jan", "Feb", "Mar", "Apr",
                                    "May", "Jun", "Jul", "Aug", "Sep",
                                    "Oct", "Nov", "Dec"};

namespace {

// The remainder is taken over: nothing more is written for this line.
int consumeRemainder(RunState& run, char* remainder) {
  run.suppressNewline = true;
  remainder[0] = '\0';
  return 0;
}

int expandIf(RunState& run, char* remainder, int32_t count) {
  if (count != 0 && expandLine(run, remainder) != 0) return -1;
  return consumeRemainder(run, remainder);
}

void writeDate(RunState& run, Moment moment) {
  const LocalDateTime local = toLocalTime(run.clock, moment);
  const int month = local.month >= 1 && local.month <= 12 ? local.month : 0;
  reportPrintf(run, "%d %s %d", local.day, monthNames[month], local.year);
}

void writeTime(RunState& run, Moment moment) {
  const LocalDateTime local = toLocalTime(run.clock, moment);
  reportPrintf(run, "%02d:%02d", local.hour, local.minute);
}

// A node line cut apart once at its '#' and ',' as expandLine and splitTag
// cut it, so that each node writes the same texts and calls the same
// handlers without the line being read again.
struct NodeLine {
  struct Piece {
    const char* text;  // written before the tag
    size_t length;
    char* name;  // null: the text ends the line
    char* first;
    char* second;
    TagHandler handler;  // null: a value
    bool compiled;       // a value read once into `value`
    CompiledValue value;
  };
  char text[kTemplateLineSize];
  // Every tag but the last text takes two bytes at least.
  Piece pieces[kTemplateLineSize / 2 + 1];
  int count = 0;
};

// Cuts `length` bytes of `remainder` apart into `line`. False when the
// line has to be expanded afresh for each node: a '#' is left open (its
// message comes after the texts before it), or a tag takes over the rest
// of the line.
bool compileNodeLine(const char* remainder, size_t length, NodeLine& line) {
  std::memcpy(line.text, remainder, length);
  line.text[length] = '\0';
  char* cursor = line.text;
  line.count = 0;
  for (;;) {
    NodeLine::Piece& piece = line.pieces[line.count++];
    piece.text = cursor;
    piece.length = 0;
    piece.name = piece.first = piece.second = nullptr;
    piece.handler = nullptr;
    piece.compiled = false;
    char* open = std::strchr(cursor, '#');
    if (open == nullptr) {
      piece.length = std::strlen(cursor);
      return true;
    }
    *open = '\0';
    piece.length = static_cast<size_t>(open - cursor);
    char* close = std::strchr(open + 1, '#');
    if (close == nullptr) return false;
    *close = '\0';
    piece.name = open + 1;
    splitTagArguments(piece.name, &piece.first, &piece.second);
    piece.handler = tagHandlerFor(piece.name);
    if (piece.handler != nullptr && takesRemainder(piece.handler)) return false;
    if (piece.handler == nullptr) {
      piece.compiled = compileValue(piece.name, piece.first, piece.second, piece.value);
    }
    cursor = close + 1;
  }
}

// expandLine on a compiled line.
int expandNodeLine(RunState& run, const NodeLine& line) {
  char none[1] = "";
  for (int i = 0; i < line.count; ++i) {
    const NodeLine::Piece& piece = line.pieces[i];
    if (piece.name == nullptr) {
      endTemplateLine(run, piece.text, piece.length);
      return 0;
    }
    reportWrite(run, piece.text, piece.length);
    const int result = piece.handler != nullptr ? piece.handler(run, none, piece.first, piece.second)
                       : piece.compiled ? writeCompiledValue(run, piece.value)
                                        : evaluateField(run, piece.name, piece.first, piece.second);
    if (result != 0) return -1;
  }
  return 0;
}

}  // namespace

// Node lines that nested NodeCycle tags may write in one report.
constexpr int64_t kNestedCycleLineBudget = int64_t{4} * kNodeLimit;

int tagNodeCycle(RunState& run, char* remainder, const char* pattern) {
  // Loops inside loops multiply: d of them on one line write nodeCount^d
  // lines. They work as any tag does, up to a budget of nested node lines
  // for the whole report; a loop that is not nested has no budget.
  run.cycleCount = 0;
  AddressPattern parsed;
  if (!parseAddressPattern(pattern, &parsed)) {
    printInvalidAddress(pattern);
    return -1;
  }

  // Expanding cuts a text apart at its '#', so every node expands its own
  // copy of the remainder as it stood before the loop, unless the line
  // can be cut apart once for all of them.
  const size_t length = strnlen(remainder, kTemplateLineSize - 1);
  char copy[kTemplateLineSize];
  auto compiled = std::make_unique<NodeLine>();
  if (!compileNodeLine(remainder, length, *compiled)) compiled.reset();
  const size_t count = std::min<size_t>(static_cast<size_t>(std::max(run.nodeCount, 0)),
                                       run.nodeTable.size());
  for (size_t i = 0; i < count; ++i) {
    const NodeStats& record = run.nodeTable[i];
    if (!matchAddressPattern(parsed, record)) continue;
    writeAddressCell(run, record);
    run.currentNode = &record;
    if (run.cycleDepth > 0 && ++run.nestedCycleLines > kNestedCycleLineBudget) {
      printMessage("\nERROR: Too many NodeCycle lines in template");
      return -1;
    }
    ++run.cycleDepth;
    int expanded = 0;
    if (compiled != nullptr) {
      expanded = expandNodeLine(run, *compiled);
    } else {
      std::memcpy(copy, remainder, length);
      copy[length] = '\0';
      expanded = expandLine(run, copy);
    }
    --run.cycleDepth;
    if (expanded != 0) return -1;
    ++run.cycleCount;
  }
  return consumeRemainder(run, remainder);
}

int tagIfNodes(RunState& run, char* remainder) {
  return expandIf(run, remainder, run.nodeCount);
}

int tagIfCycleNodes(RunState& run, char* remainder) {
  return expandIf(run, remainder, run.cycleCount);
}

int tagStartDate(RunState& run) {
  writeDate(run, run.periodStart);
  return 0;
}

int tagStartTime(RunState& run) {
  writeTime(run, run.periodStart);
  return 0;
}

int tagEndDate(RunState& run) {
  writeDate(run, run.periodEnd);
  return 0;
}

int tagEndTime(RunState& run) {
  writeTime(run, run.periodEnd);
  return 0;
}
