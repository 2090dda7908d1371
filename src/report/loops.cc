#include "report/loops.h"

#include <algorithm>
#include <cstdio>

#include "report/patterns.h"
#include "report/template.h"
#include "report/values.h"
#include "run/messages.h"

const char* const monthNames[13] = {"???", "Jan", "Feb", "Mar", "Apr",
                                    "May", "Jun", "Jul", "Aug", "Sep",
                                    "Oct", "Nov", "Dec"};

namespace {

// The rest of the line is taken over: nothing more is written for it.
int consumeRest(RunState& run) {
  run.suppressNewline = true;
  return 0;
}

int expandIf(RunState& run, const LineRest& rest, int32_t count) {
  if (count != 0 && expandRest(run, rest) != 0) return -1;
  return consumeRest(run);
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

}  // namespace

// Node lines that nested NodeCycle tags may write in one report.
constexpr int64_t kNestedCycleLineBudget = int64_t{4} * kNodeLimit;

int tagNodeCycle(RunState& run, const LineRest& rest, const char* pattern) {
  // Loops inside loops multiply: d of them on one line write nodeCount^d
  // lines. They work as any tag does, up to a budget of nested node lines
  // for the whole report; a loop that is not nested has no budget.
  run.cycleCount = 0;
  AddressPattern parsed;
  if (!parseAddressPattern(pattern, &parsed)) {
    printInvalidAddress(pattern);
    return -1;
  }

  // The rest was cut apart once with the line: every node writes the same
  // pieces.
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
    const int expanded = expandRest(run, rest);
    --run.cycleDepth;
    if (expanded != 0) return -1;
    ++run.cycleCount;
  }
  return consumeRest(run);
}

int tagIfNodes(RunState& run, const LineRest& rest) {
  return expandIf(run, rest, run.nodeCount);
}

int tagIfCycleNodes(RunState& run, const LineRest& rest) {
  return expandIf(run, rest, run.cycleCount);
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
