// Fuzz target: any bytes as the template, expanded against populated run
// states into a report file. Three states are built once, one per graph
// geometry (whole day, a ten-hour day window, a window across midnight),
// each with several nodes, their lines, CRASH marks, a BadLine and every
// busy series; every input is expanded against all three. The report is a
// regular file in a private folder, emptied before each input; every
// expansion must get past opening the template and the report, and a
// closed report must leave nothing else in the folder.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "run/run_state.h"
#include "fuzz_support.h"
#include "report_folder.h"
#include "log/selection.h"
#include "stats/accumulate.h"
#include "stats/event_log.h"
#include "report/template.h"
#include "stats/postprocess.h"

namespace {

using namespace event;  // the record types, unqualified in the cases below

constexpr uint32_t kHour = 3600;
constexpr uint32_t kDay = 86400;

const NodeAddress kNodes[] = {
    {2, 5020, 10, 0}, {2, 5020, 10, 1}, {1, 100, 1, 0},
    {65535, 65535, 65535, 65535}, {0, 0, 0, 0}, {2, 450, 7, 0},
};

void feed(FuzzRun& run, uint8_t type, Moment time, uint32_t duration,
          const NodeAddress* node = nullptr, uint32_t traffic = 0) {
  SessionInfo info;
  if (node != nullptr) {
    info.zone = node->zone;
    info.net = node->net;
    info.node = node->node;
    info.point = node->point;
    info.sentMail = traffic;
    info.recvMail = traffic * 3;
    info.sentEcho = traffic * 1000;
    info.recvEcho = 4000000000u;
    info.sentFiles = traffic * 7;
    info.recvFiles = 1;
  }
  info.duration = duration;
  if (!selection::selectEventInline(run.settings, run.clock, time, duration)) return;
  info.duration = duration;
  recordEvent(run.counting, type, time, duration, node != nullptr ? &info : nullptr);
}

// Six days of a small station's life, ending at the fixed now.
void populate(FuzzRun& run) {
  const Moment noon = kFuzzNow;
  for (uint32_t day = 6; day-- > 0;) {  // oldest first, as a log runs
    const Moment midnight = noon - 12 * kHour - day * kDay;
    for (uint32_t hour : {1u, 7u, 9u, 11u, 13u, 18u, 21u, 23u}) {
      const Moment at = midnight + hour * kHour + day * 97;
      const NodeAddress& node = kNodes[(day + hour) % 6];
      feed(run, Answer, at, 20);
      feed(run, Incoming, at + 20, 400 + hour * 60, &node, hour * 1000 + day);
      // A quick repeat of the same node: a CRASH mark.
      feed(run, Incoming, at + 600 + hour * 60, 90, &node, 5);
      feed(run, Dial, at + 1500, 30);
      feed(run, Outgoing, at + 1530, 2400, &kNodes[(day + hour + 1) % 6], 77);
      feed(run, Answer, at + 4000, 15);  // followed by a dial: a bad answer
      feed(run, Dial, at + 4100, 45);
    }
    feed(run, Terminal, midnight + 10 * kHour, 5400);
    feed(run, BBS, midnight + 15 * kHour, 3 * kHour);
    feed(run, External, midnight + 19 * kHour + 1200, 700);
    feed(run, Mark, midnight + 20 * kHour, 0);
    feed(run, ByteMark, midnight + 20 * kHour, 0);
    feed(run, 200, midnight + 22 * kHour, 999);
  }
}

std::unique_ptr<FuzzRun> buildState(const char* window, const std::string& reportPath) {
  auto run = std::make_unique<FuzzRun>();
  configure(*run, "STARTDAY 7");
  configure(*run, "ENDDAY 0");
  configure(*run, "CRASH 300");
  configure(*run, window);
  run->settings.statPath = reportPath;
  allocateRunCounts(run->counts);
  computePeriod(run->settings, run->clock, kFuzzNow);
  populate(*run);
  fuzzCheck(run->counts.nodeCount == 6 && run->counts.dayCount > 1,
            "the state holds every node and days");
  fuzzCheck(run->counts.badLine != nullptr, "the state has a BadLine");
  busyToPercent(run->counts, run->settings.timeGrid);
  sortNodeTable(run->counts);
  buildTotals(run->counts);
  return run;
}

// Report-phase members go back to their start values between inputs.
void resetReportPhase(FuzzRun& run) {
  run.report.currentNode = nullptr;
  run.report.cycleCount = 0;
  run.report.patternCount = 0;
  run.report.patternTotals = NodeStats{};
  run.report.suppressNewline = false;
  run.report.out.failed = false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  useFuzzZone();
  static InputFile input;
  static ReportFolder folder;
  static std::unique_ptr<FuzzRun> states[] = {
      buildState("WORKTIME CM", folder.reportPath()),
      buildState("WORKTIME 08:00-17:30", folder.reportPath()),
      buildState("WORKTIME 22:00-06:00", folder.reportPath())};
  const std::string& path = input.write(data, size);
  folder.empty();
  for (auto& run : states) {
    resetReportPhase(*run);
    run->settings.templatePath = path;
    writeReport(run->report);
    // The report stays open after the expansion, even a failed one; none
    // open means the run stopped at the template or the report.
    fuzzCheck(run->report.out.stream != nullptr, "the template and the report open");
    closeReport(run->report);
    folder.checkOnlyReport();
  }
  return 0;
}
