#include "app/driver.h"

#include <cstdio>
#include <memory>

#include "app/run_state.h"
#include "app/statfile_check.h"
#include "config/config.h"
#include "log/event_log.h"
#include "report/template.h"
#include "stats/postprocess.h"

namespace {

constexpr int kStopStatus = 255;  // a status of -1 as the exit code

}  // namespace

int runKrel(int argc, char** argv) {
  std::printf("\nKrel v 2.3 - mail station statistics\n\n");
  if (argc < 2) {
    std::printf("\nUSAGE: Krel <config_file>\n");
    std::fflush(stdout);
    return kStopStatus;
  }

  auto run = std::make_unique<RunState>();
  if (readConfig(*run, argv[1]) != 0 || checkRequiredKeywords(*run) != 0 ||
      checkStatFile(*run, argv[1]) != 0) {
    std::fflush(stdout);
    return kStopStatus;
  }

  allocateRunState(*run);
  if (readEventLog(*run) == 0 && run->nodeCount != 0 && run->dayCount != 0) {
    busyToPercent(*run);
    sortNodeTable(*run);
    buildTotals(*run);
    writeReport(*run);
  }
  releaseRunState(*run);
  closeReport(*run);
  std::fflush(stdout);
  return 0;
}
