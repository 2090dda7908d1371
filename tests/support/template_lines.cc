/*
 * Compiles the line into a heap object that stays alive until expandRest, given a raw pointer,
 * returns.
 */
#include "support/template_lines.h"

#include <memory>

#include "report/template_line.h"

TagResult expandLine(ReportContext& report, const char* line) {
  auto compiled = std::make_unique<CompiledLine>();
  compileLine(line, *compiled);
  return expandRest(report, LineRest{compiled.get(), 0});
}
