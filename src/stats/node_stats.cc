/*
 * Makes a line buffer with every cell set to kBlank.
 */
#include "stats/node_stats.h"
std::unique_ptr<LineCells> newBlankLine() { auto l = std::make_unique<LineCells>(); l->fill(kBlank); return l; }
