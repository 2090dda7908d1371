// The statistics of a run as one self-contained HTML5 page in UTF-8: its
// style, charts and the few lines of script that sort the node table are
// all inline, and it refers to no other file.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "app/run_state.h"

struct HtmlPage {
  std::string title = "Mail station statistics";  // UTF-8, or CP437 bytes
  std::string generator;                            // "krel-log 2.3"
  Moment madeAt = 0;                                // when the page was made
  std::vector<std::string> messages;                // printed by the run
};

// Writes the page of a post-processed run to `out`. The node figures are
// evaluated by the value code, as the report's tags would write them, with
// currentNode on each node in turn. Returns 0, or -1 when a write failed
// (nothing printed).
int writeHtmlPage(RunState& run, const HtmlPage& page, FILE* out);
