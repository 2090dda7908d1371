// The run: banner, configuration, tables, log, post-processing, report.
// krel and the outputs of krel-log run the same phases (configureRun, then
// countRun) and differ only in the last step.
#pragma once

#include "run/messages.h"
#include "run/run_state.h"

// Reads the configuration and checks its required keywords and its
// statfile (checkStatFile). Returns false after the failure's message
// (through `messages`, as every message of the run); the run then stops,
// with nothing to release.
bool configureRun(RunState& run, MessageSink& messages, const char* configPath);

enum class RunResult {
  kLogFailed,  // the log could not be read (message printed)
  kEmpty,      // the log yields no node or no day: nothing post-processed
  kReady,      // post-processed: the figures are final
};

// A log without nodes or days: Krel writes no report then and leaves the
// figures as they were read; a machine output still gives them, with the
// series as percentages whenever there was a day.
enum class EmptyRun { kSkip, kPostProcess };

// After configureRun: creates the tables, reads the log, and post-processes
// (busyToPercent, sortNodeTable, buildTotals) when it yields nodes and
// days, or always with kPostProcess. releaseRunState follows in any case.
RunResult countRun(RunState& run, MessageSink& messages, EmptyRun empty);

// Runs Krel with its command line. Returns the exit status: 255 when the run
// stops before the tables exist or the template could not be read, 0
// otherwise. The one argument --help or --version, when no file of that
// name exists, prints the help or "krel VERSION" alone and returns 0.
int runKrel(int argc, char** argv);
