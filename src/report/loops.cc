#include "report/loops.h"

#include <algorithm>
#include <cstdio>

#include "report/patterns.h"
#include "report/template.h"
#include "report/values.h"
#include "run/message_texts.h"
#include "run/messages.h"

const char* const monthNames[13] = {"???", "Jan", "Feb", "Mar", "Apr",
                                    "May", "Jun", "Jul", "Aug", "Sep",
                                    "Oct", "Nov", "Dec"};

namespace {

// The rest of the line is taken over: nothing more is written for it.
TagResult consumeRest(ReportContext& report) {
  report.suppressNewline = true;
  return TagResult::kWritten;
}

TagResult expandIf(ReportContext& report, const LineRest& rest, int32_t count) {
  if (count != 0 && expandRest(report, rest) == TagResult::kFailed) return TagResult::kFailed;
  return consumeRest(report);
}

void writeDate(ReportContext& report, Moment moment) {
  const LocalDateTime local = toLocalTime(report.clock, moment);
  const int month = local.month >= 1 && local.month <= 12 ? local.month : 0;
  reportPrintf(report, "%d %s %d", local.day, monthNames[month], local.year);
}

void writeTime(ReportContext& report, Moment moment) {
  const LocalDateTime local = toLocalTime(report.clock, moment);
  reportPrintf(report, "%02d:%02d", local.hour, local.minute);
}

}  // namespace

// Node lines that nested NodeCycle tags may write in one report.
constexpr int64_t kNestedCycleLineBudget = int64_t{4} * kNodeLimit;

TagResult tagNodeCycle(ReportContext& report, const LineRest& rest, const char* pattern) {
  // Loops inside loops multiply: d of them on one line write nodeCount^d
  // lines. They work as any tag does, up to a budget of nested node lines
  // for the whole report; a loop that is not nested has no budget.
  report.cycleCount = 0;
  AddressPattern parsed;
  if (!parseAddressPattern(pattern, &parsed)) {
    printInvalidAddress(report.messages, pattern);
    return TagResult::kFailed;
  }

  // The rest was cut apart once with the line: every node writes the same
  // pieces.
  const size_t count = std::min<size_t>(static_cast<size_t>(std::max(report.counts.nodeCount, 0)),
                                        report.counts.nodeTable.size());
  for (size_t i = 0; i < count; ++i) {
    const NodeStats& record = report.counts.nodeTable[i];
    if (!matchAddressPattern(parsed, record)) continue;
    writeAddressCell(report, record);
    report.currentNode = &record;
    if (report.cycleDepth > 0 && ++report.nestedCycleLines > kNestedCycleLineBudget) {
      printMessage(report.messages, message::kTooManyCycleLines);
      return TagResult::kFailed;
    }
    ++report.cycleDepth;
    const TagResult expanded = expandRest(report, rest);
    --report.cycleDepth;
    if (expanded == TagResult::kFailed) return TagResult::kFailed;
    ++report.cycleCount;
  }
  return consumeRest(report);
}

TagResult tagIfNodes(ReportContext& report, const LineRest& rest) {
  return expandIf(report, rest, report.counts.nodeCount);
}

TagResult tagIfCycleNodes(ReportContext& report, const LineRest& rest) {
  return expandIf(report, rest, report.cycleCount);
}

void tagStartDate(ReportContext& report) {
  writeDate(report, report.settings.periodStart);
}

void tagStartTime(ReportContext& report) {
  writeTime(report, report.settings.periodStart);
}

void tagEndDate(ReportContext& report) {
  writeDate(report, report.settings.periodEnd);
}

void tagEndTime(ReportContext& report) {
  writeTime(report, report.settings.periodEnd);
}
