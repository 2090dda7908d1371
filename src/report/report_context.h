// The report's own state while a template is expanded, beside the parts
// of the run it reads: the settings and the counts, read only, the clock
// whose cache the date tags fill, and the sink of the template's messages.
// The one who owns the run makes it for one report, closes the report
// (closeReport) and only then releases the run.
#pragma once

#include <cstdint>

#include "report/report_file.h"
#include "run/messages.h"
#include "run/output_buffer.h"
#include "run/run_state.h"

struct ReportContext {
  const RunSettings& settings;
  const RunCounts& counts;
  LocalClock& clock;
  MessageSink& messages;

  // The report's stream, with what reportWrite gathered for it and whether
  // a write failed; and the file writeReport opened for it, whose path is
  // kept for closeReport's message.
  OutputBuffer out{};
  ReportFile file{};

  // The node loops and the conditionals.
  bool suppressNewline = false;
  const NodeStats* currentNode = nullptr;
  int32_t cycleCount = 0;
  int32_t cycleDepth = 0;        // NodeCycle tags expanding their remainder now
  int64_t nestedCycleLines = 0;  // node lines written by nested NodeCycle tags

  // TotalGraph's: the sum of the nodes its pattern matched, and how many
  // they were (NodeLinks).
  NodeStats patternTotals{};
  int32_t patternCount = 0;
};
