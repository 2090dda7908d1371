#include "app/driver.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <memory>

#include "app/help.h"
#include "app/statfile_check.h"
#include "config/config.h"
#include "report/template.h"
#include "run/message_texts.h"
#include "stats/event_log.h"
#include "stats/postprocess.h"

namespace {

constexpr int kStopStatus = 255;  // a status of -1 as the exit code

}  // namespace

bool configureRun(RunState& run, MessageSink& messages, const char* configPath) {
  return readConfig(run.settings, messages, configPath) &&
         checkRequiredKeywords(run.settings, messages) &&
         checkStatFile(run.settings, messages, configPath);
}

RunResult countRun(RunState& run, MessageSink& messages, EmptyRun empty) {
  RunCounts& counts = run.counts;
  allocateRunCounts(counts);
  if (readEventLog(run.settings, run.clock, counts, messages) != LogReadResult::kRead) {
    return RunResult::kLogFailed;
  }
  const bool hasFigures = counts.nodeCount != 0 && counts.dayCount != 0;
  if (!hasFigures && empty == EmptyRun::kSkip) return RunResult::kEmpty;
  // busyToPercent divides by the day count; without days every series is 0.
  if (counts.dayCount != 0) busyToPercent(counts, run.settings.timeGrid);
  sortNodeTable(counts);
  buildTotals(counts);
  return RunResult::kReady;
}

namespace {

// True when the one argument is `option` and names no file: a file called
// --help is still a configuration.
bool isOption(int argc, char** argv, const char* option) {
  struct stat info;
  return argc == 2 && std::strcmp(argv[1], option) == 0 && lstat(argv[1], &info) != 0;
}

}  // namespace

int runKrel(int argc, char** argv) {
  // As GNU tools do: the help or the version alone, without the banner.
  if (isOption(argc, argv, "--help")) {
    std::fputs(kKrelHelp, stdout);
    return std::fflush(stdout) == 0 ? 0 : kStopStatus;
  }
  if (isOption(argc, argv, "--version")) {
    std::fputs("krel " KREL_VERSION "\n", stdout);
    return std::fflush(stdout) == 0 ? 0 : kStopStatus;
  }
  std::fputs("\nKrel v " KREL_VERSION " - mail station statistics\n\n", stdout);
  MessageSink messages;  // standard output
  if (argc < 2) {
    printMessage(messages, message::kUsage);
    std::fflush(stdout);
    return kStopStatus;
  }

  auto run = std::make_unique<RunState>();
  if (!configureRun(*run, messages, argv[1])) {
    std::fflush(stdout);
    return kStopStatus;
  }
  int status = 0;
  if (countRun(*run, messages, EmptyRun::kSkip) == RunResult::kReady) {
    ReportContext report{run->settings, run->counts, run->clock, messages};
    if (writeReport(report) == ReportStatus::kTemplateReadFailed) {
      status = kStopStatus;  // a template that could not be read is no report
    }
    closeReport(report);
  }
  releaseRunState(*run);
  std::fflush(stdout);
  return status;
}
