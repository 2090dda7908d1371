// Fuzz target: any bytes as the configuration file, read and checked on a
// fresh run state. A configuration that is accepted must hold what the
// rest of the system is built on.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "config/config.h"
#include "fuzz_support.h"
#include "run/run_state.h"

namespace {

void checkAccepted(const FuzzRun& run) {
  const WorkWindow& window = run.settings.workWindow;
  const TimeGrid& grid = run.settings.timeGrid;
  fuzzCheck(window.span != WindowSpan::kNotGiven, "a window or the whole day");
  fuzzCheck(window.start.hour <= 23 && window.end.hour <= 23, "hours 0..23");
  fuzzCheck(window.start.minute <= 59 && window.end.minute <= 59, "minutes 0..59");
  fuzzCheck(grid.gridHours >= 1 && grid.gridHours <= 25, "gridHours 1..25");
  fuzzCheck(grid.slotsPerHour >= 2 && grid.slotsPerHour <= 6, "slotsPerHour 2..6");
  fuzzCheck(grid.gridHours * grid.slotsPerHour <= 58, "at most 58 graph columns");
  fuzzCheck(run.settings.startDay != notGiven && run.settings.endDay != notGiven,
            "both day numbers given");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static InputFile input;
  const std::string& path = input.write(data, size);
  auto run = std::make_unique<FuzzRun>();
  if (readConfig(run->settings, run->messages, path.c_str()) &&
      checkRequiredKeywords(run->settings, run->messages)) {
    checkAccepted(*run);
  }
  return 0;
}
