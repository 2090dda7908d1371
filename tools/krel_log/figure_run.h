// The run behind every krel-log command that writes a station's figures
// (export, html): Krel's own phases up to post-processing, with Krel's
// messages on standard error, their lines kept for the output.
//
//   auto run = std::make_unique<RunState>();
//   if (configureFigureRun(config, *run) != 0) return 1;  // message printed
//   OutputRules rules = figureRunInputs(config, *run);    // never written over
//   ... openOutput: refused before the log is read ...
//   if (countFigureRun(*run) != 0) ... discardOutput, return 1;
//   ... write the figures (report/figures.h) and keptMessageLines() ...
//   releaseRunState(*run);
#pragma once

#include "app/run_state.h"
#include "output.h"

// Krel's configuration phase. Returns 0, or 1 after Krel's message on
// standard error; nothing needs releasing then.
int configureFigureRun(const char* configPath, RunState& run);

// The tables, the log and the post-processing. Returns 0 with the figures
// ready, or 1 after the log's message, the run released. A log without
// nodes or days is no failure: its figures are zero, its node list empty.
int countFigureRun(RunState& run);

// The files the run reads or that Krel writes (configuration, log,
// template, statfile): an output may not replace one of them.
OutputRules figureRunInputs(const char* configPath, const RunState& run);
