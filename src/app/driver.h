// The run: banner, configuration, tables, log, post-processing, report.
// krel and the outputs of krel-log run the same phases (runPhases) and
// differ only in the last step.
#pragma once

#include "app/run_state.h"

enum class RunResult {
  kStopped,    // configuration failed; the tables do not exist
  kLogFailed,  // the log could not be read
  kEmpty,      // the log yields no node or no day: nothing post-processed
  kReady,      // post-processed: the figures are final
};

// A log without nodes or days: Krel writes no report then and leaves the
// figures as they were read; a machine output still gives them, with the
// series as percentages whenever there was a day.
enum class EmptyRun { kSkip, kPostProcess };

// Reads the configuration and checks its required keywords and its
// STATFILE (checkStatFile: not one of the inputs), creates the tables, reads the log, and post-processes (busyToPercent, sortNodeTable,
// buildTotals) when it yields nodes and days, or always with
// kPostProcess. Every failure has printed its message. After kStopped
// nothing needs releasing; otherwise releaseRunState follows.
RunResult runPhases(RunState& run, const char* configPath, EmptyRun empty);

// Runs Krel with its command line. Returns the exit status: 255 when the run
// stops before the tables exist, 0 otherwise.
int runKrel(int argc, char** argv);
