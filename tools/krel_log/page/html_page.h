// The statistics of a run as one self-contained HTML5 page in UTF-8: its
// style, charts and the few lines of script that sort the node table are
// all inline, and it refers to no other file.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "history/history_view.h"
#include "run/run_state.h"

struct HtmlPage {
  std::string title = "Mail station statistics";  // UTF-8, or CP437 bytes
  std::string generator;                            // "krel-log 2.3"
  Moment madeAt = 0;                                // when the page was made
  std::string zone;  // the zone of the run's times, "Europe/Berlin", or empty
  std::vector<std::string> messages;                // printed by the run
  uint64_t messagesNotKept = 0;                     // lines printed after those
  bool printAll = false;  // print the list of all nodes too (else the summary)
  const HistoryView* history = nullptr;  // the station's history, or none
  // krel-log export's JSON and CSV of the same run, offered to download.
  std::string exportJson;
  std::string exportCsv;
};

// Writes the page of a post-processed run (countFigureRun) to `out`; the
// stream's error state tells whether all of it arrived. The figures are
// those of the report, exact, each taken from report/figures.h (the sums
// and shares as the example template's value tags work them out), and
// written for a reader (text/figure_text.h; times in the report's
// timeText), in 64 bits where the report's values would wrap. With a
// history, the page has its section too (appendHistory), after the period
// day by day.
void writeHtmlPage(const RunSettings& settings, const RunCounts& counts, LocalClock& clock,
                   const HtmlPage& page, FILE* out);
