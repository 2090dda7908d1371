// Fuzz target: any bytes as the event log, read with accumulation under a
// fixed configuration, zone and clock, then post-processed and drawn by a
// fixed set of template lines. The first byte chooses the configuration:
// the window shape (whole day, a day window, one across midnight), CRASH
// marks on or off, the length of the period, today (in December, or in the
// week after the autumn change); the rest is the log. Read by one thread,
// the reference: fuzz_reading_ways checks that every other way of reading
// gives the same.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>

#include "fuzz_support.h"
#include "report/template.h"
#include "report/template_line.h"
#include "run/run_state.h"
#include "stats/event_log.h"
#include "stats/node_index.h"
#include "stats/postprocess.h"
#include "support/template_lines.h"

namespace {

// Every graph and a value of each kind, over whatever the log left.
const char* const kTemplateLines[] = {
    "#StartDate#, #StartTime# to #EndDate#, #EndTime#",
    "#TotalDials,Int,6# #TotalAnswers# #TotalBusy,Time# #TotalOnline,Time,ZeroHour#",
    "#TotalInMail,Size# #TotalOutEcho,Size,-# #TotalInElapsed/TotalIns,Time# #TotalLinks#",
    "#TotalBusy*100/(TotalOnline+1),Int,-4#%",
    "#Scale#", "#TimeLine#", "#Line#",
    "#BusyGraph,,Caption#", "#BadGraph#",
    "#NodeCycle,*:*/*.*##NodeIns,Int,4# #NodeOutElapsed,Time# #NodeGraph#",
    "#IfCycleNodes#cycled #TotalGraph,*:*/*.*,All# #NodeLinks#",
};

FILE* nullReport() {
  static FILE* stream = std::fopen("/dev/null", "w");
  fuzzCheck(stream != nullptr, "open /dev/null");
  return stream;
}

// What accumulation guarantees whatever the log held.
void checkAccumulated(const FuzzRun& run) {
  fuzzCheck(run.counts.nodeCount >= 0 && run.counts.nodeCount <= kNodeLimit,
            "nodeCount within the limit");
  const int slots = 24 * run.settings.timeGrid.slotsPerHour;
  for (const BusySeries& series : run.counts.busySlotSeconds) {
    for (int i = slots; i < kLineCells; ++i) fuzzCheck(series[i] == 0, "no time past the day");
  }
  for (int32_t i = 0; i < run.counts.nodeCount; ++i) {
    const NodeStats& record = run.counts.nodeTable[i];
    fuzzCheck(record.line != nullptr, "every node has a line");
    for (int c = slots; c < kLineCells; ++c) fuzzCheck((*record.line)[c] == kBlank, "no mark past the day");
  }
}

void checkSorted(const FuzzRun& run) {
  for (int32_t i = 0; i < run.counts.nodeCount; ++i) {
    const NodeStats& record = run.counts.nodeTable[i];
    const NodeAddress address = nodeAddress(record);
    fuzzCheck(nodeIndexFindKey(run.counts.nodeIndex, run.counts.nodeTable, record.key) == i,
              "the index finds every sorted record");
    if (i == 0) continue;
    const NodeAddress before = nodeAddress(run.counts.nodeTable[i - 1]);
    const bool ascending =
        before.zone != address.zone ? before.zone < address.zone
        : before.net != address.net ? before.net < address.net
        : before.node != address.node ? before.node < address.node
                                      : before.point < address.point;
    fuzzCheck(ascending, "addresses strictly ascending");
  }
}

void drawReport(FuzzRun& run) {
  run.report.out.stream = nullReport();
  char line[kTemplateLineSize];
  for (const char* text : kTemplateLines) {
    std::snprintf(line, sizeof line, "%s", text);
    fuzzCheck(expandLine(run.report, line) == TagResult::kWritten, text);
  }
  std::fflush(run.report.out.stream);
  run.report.out.stream = nullptr;
  run.report.out.failed = false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  useFuzzZone();
  static InputFile input;
  const uint8_t choice = data[0];
  const std::string& path = input.write(data + 1, size - 1);

  auto run = std::make_unique<FuzzRun>();
  configureLogRun(*run, choice, path);
  static SpareTables spare;
  spare.allocate(*run);
  const LogReadResult status = readEventLogAt(run->settings, run->clock, run->counts,
                                              run->messages, fuzzNowOf(choice), {.pieces = 1});
  checkAccumulated(*run);
  if (status == LogReadResult::kRead && run->counts.nodeCount != 0 && run->counts.dayCount != 0) {
    busyToPercent(run->counts, run->settings.timeGrid);
    sortNodeTable(run->counts);
    buildTotals(run->counts);
    checkSorted(*run);
    drawReport(*run);
  }
  spare.release(*run);
  return 0;
}
