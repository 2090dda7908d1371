// The run behind every krel-log command that writes a station's figures
// (export, html): Krel's own phases up to post-processing, with Krel's
// messages on standard error, their lines kept for the output.
//
//   auto run = std::make_unique<RunState>();
//   MessageSink messages = figureRunMessages();
//   OutputFile file;
//   if (!startFigureRun(call, "export", figureOptionIndexes(kExportOptions), *run, messages,
//                       &file)) {
//     return 1;  // message printed
//   }
//   ... write the figures (report/figures.h) and keptMessageLines(messages) to file.stream ...
//   return finishFigureRun(*run, &file);
//
// startFigureRun is configureFigureRun, openOutput (refused before the log
// is read, never over one of figureRunInputs) and countFigureRun in a row.
#pragma once

#include "command/options.h"
#include "command/output.h"
#include "run/messages.h"
#include "run/run_state.h"

// The sink of a figure run's messages: standard error, the lines kept.
inline MessageSink figureRunMessages() { return MessageSink{stderr, true}; }

// Krel's configuration phase. Returns 0, or 1 after Krel's message
// through `messages`; nothing needs releasing then.
int configureFigureRun(const char* configPath, RunState& run, MessageSink& messages);

// The tables, the log and the post-processing. Returns 0 with the figures
// ready, or 1 after the log's message, the run released. A log without
// nodes or days is no failure: its figures are zero, its node list empty.
int countFigureRun(RunState& run, MessageSink& messages);

// The files the run reads or that Krel writes (configuration, log,
// template, statfile): an output may not replace one of them.
OutputRules figureRunInputs(const char* configPath, const RunSettings& settings);

// The two options startFigureRun reads, for the option table of each
// command that calls it (constants, so that tables of other files may copy
// them at compile time).
inline constexpr OptionSpec kFigureOutputOption = {
    "--output", "FILE", "write to FILE instead of standard output (- is standard output)"};
inline constexpr OptionSpec kFigureForceOption = {"--force", nullptr, "replace an existing FILE"};
// Where the two stand in a command's table.
struct FigureOptionIndexes {
  size_t output;
  size_t force;
};
template <size_t N>
consteval FigureOptionIndexes figureOptionIndexes(const OptionSpec (&options)[N]) {
  return {optionIndex(options, kFigureOutputOption.name),
          optionIndex(options, kFigureForceOption.name)};
}

// Configures the run, opens the output that `--output` names (standard
// output by default; an existing file is replaced only with `--force`) and
// counts the log. True with the figures ready and `file` open; false after
// the message, with nothing to release and the output as it was.
bool startFigureRun(const Invocation& call, const char* command, FigureOptionIndexes options,
                    RunState& run, MessageSink& messages, OutputFile* file);

// Puts the written output in place and releases the run: 0, or 1 when the
// output could not be completed.
int finishFigureRun(RunState& run, OutputFile* file);
