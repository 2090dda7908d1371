// The run behind every krel-log command that writes a station's figures
// (export, html): Krel's own phases up to post-processing, with Krel's
// messages on standard error, their lines kept for the output.
//
//   auto run = std::make_unique<RunState>();
//   if (runForFigures(config, *run) != 0) return 1;     // message printed
//   OutputRules rules = figureRunInputs(config, *run);  // never written over
//   ... write the figures (report/figures.h) and keptMessageLines() ...
//   releaseRunState(*run);
#pragma once

#include "app/run_state.h"
#include "output.h"

// Returns 0 with the figures ready, or 1 after a configuration or log
// failure (Krel's message on standard error). A log without nodes or days
// is no failure: its figures are zero and its node list empty.
int runForFigures(const char* configPath, RunState& run);

// The files the run read or that Krel writes (configuration, log,
// template, statfile): an output may not replace one of them.
OutputRules figureRunInputs(const char* configPath, const RunState& run);
