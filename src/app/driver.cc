#include "app/driver.h"

#include <cstdio>
#include <memory>

#include "app/statfile_check.h"
#include "config/config.h"
#include "log/event_log.h"
#include "report/template.h"
#include "stats/postprocess.h"

namespace {

constexpr int kStopStatus = 255;  // a status of -1 as the exit code

}  // namespace

bool configureRun(RunState& run, const char* configPath) {
  return readConfig(run, configPath) == 0 && checkRequiredKeywords(run) == 0 &&
         checkStatFile(run, configPath) == 0;
}

RunResult countRun(RunState& run, EmptyRun empty) {
  allocateRunState(run);
  if (readEventLog(run) != 0) return RunResult::kLogFailed;
  const bool hasFigures = run.nodeCount != 0 && run.dayCount != 0;
  if (!hasFigures && empty == EmptyRun::kSkip) return RunResult::kEmpty;
  // busyToPercent divides by the day count; without days every series is 0.
  if (run.dayCount != 0) busyToPercent(run);
  sortNodeTable(run);
  buildTotals(run);
  return RunResult::kReady;
}

int runKrel(int argc, char** argv) {
  std::printf("\nKrel v 2.3 - mail station statistics\n\n");
  if (argc < 2) {
    std::printf("\nUSAGE: Krel <config_file>\n");
    std::fflush(stdout);
    return kStopStatus;
  }

  auto run = std::make_unique<RunState>();
  if (!configureRun(*run, argv[1])) {
    std::fflush(stdout);
    return kStopStatus;
  }
  if (countRun(*run, EmptyRun::kSkip) == RunResult::kReady) writeReport(*run);
  releaseRunState(*run);
  closeReport(*run);
  std::fflush(stdout);
  return 0;
}
