/*
 * Creates lines filled with kBlank, because zeroed cells would read as marked.
 */
#include "run/node_stats.h"

std::unique_ptr<LineCells> newBlankLine() {
  auto line = std::make_unique<LineCells>();
  line->fill(kBlank);
  return line;
}
