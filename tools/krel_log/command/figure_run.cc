/*
 * Carries a figure run through configuration, output opening and counting, stopping at the first
 * step that fails. One RunState passes through them: configuration fills its settings, which name
 * the files that the output may not replace, and counting fills its figures. After a successful
 * start, the caller writes the figures and ends with finishFigureRun.
 */
#include "command/figure_run.h"

#include <cstdio>

#include "app/driver.h"
#include "run/messages.h"

int configureFigureRun(const char* configPath, RunState& run, MessageSink& messages) {
  const bool configured = configureRun(run, messages, configPath);
  std::fflush(messages.stream);
  return configured ? 0 : 1;
}

int countFigureRun(RunState& run, MessageSink& messages) {
  run.counts.days.wanted = true;  // the figures have the period day by day
  const RunResult result = countRun(run, messages, EmptyRun::kPostProcess);
  std::fflush(messages.stream);
  if (result == RunResult::kReady) return 0;
  releaseRunState(run);
  return 1;
}

// The rules hold bare pointers, not copies, so `configPath` and `settings` must outlive them.
OutputRules figureRunInputs(const char* configPath, const RunSettings& settings) {
  OutputRules rules;
  rules.inputs.push_back(configPath);
  for (const auto* path : {&settings.logPath, &settings.templatePath, &settings.statPath}) {
    if (*path) rules.inputs.push_back(path->value().c_str());
  }
  return rules;
}

bool startFigureRun(const Invocation& call, const char* command, FigureOptionIndexes options,
                    RunState& run, MessageSink& messages, OutputFile* file) {
  const char* config = call.operands[0];
  if (configureFigureRun(config, run, messages) != 0) return false;
  // The output is refused before the log is read, and left as it was when
  // the log cannot be read.
  OutputRules rules = figureRunInputs(config, run.settings);
  rules.force = optionGiven(call, options.force);
  if (!openOutput(command, optionText(call, options.output, "-"), rules, file)) {
    return false;
  }
  if (countFigureRun(run, messages) != 0) {
    discardOutput(file);
    return false;
  }
  return true;
}

int finishFigureRun(RunState& run, OutputFile* file) {
  // The status is kept first, so the run is released whether or not the commit succeeded.
  const int status = commitOutput(file) ? 0 : 1;
  releaseRunState(run);
  return status;
}
