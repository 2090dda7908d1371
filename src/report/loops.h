// Node loops, conditional lines and the period dates. The loop and the
// conditionals take over the rest of their template line: they expand or
// drop it themselves and set suppressNewline.
#pragma once

#include "report/template_line.h"
#include "report/report_context.h"

// Month abbreviations indexed by month 1..12; index 0 is "???".
extern const char* const monthNames[13];

// One line per node matching `pattern`, in table order: the address cell,
// then the rest expanded with that node as currentNode. cycleCount counts
// the nodes completed. A NodeCycle may stand inside the rest of another;
// once nested loops have written 4 * 16382 node lines in the report, the
// next one fails with "Too many NodeCycle lines in template".
// kFailed after "Invalid address" for a pattern that is none, or after the
// rest's own failure.
TagResult tagNodeCycle(ReportContext& report, const LineRest& rest, const char* pattern);
// Expands the rest only when nodeCount is not 0.
TagResult tagIfNodes(ReportContext& report, const LineRest& rest);
// Expands the rest only when cycleCount is not 0.
TagResult tagIfCycleNodes(ReportContext& report, const LineRest& rest);

// Local date ("%d %s %d") and time of day ("%02d:%02d") of the period's
// bounds. They cannot fail.
void tagStartDate(ReportContext& report);
void tagStartTime(ReportContext& report);
void tagEndDate(ReportContext& report);
void tagEndTime(ReportContext& report);
