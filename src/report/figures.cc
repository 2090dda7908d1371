#include "report/figures.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string_view>

#include "report/figure_keys.h"
#include "report/graphs.h"
#include "report/patterns.h"
#include "report/values.h"
#include "time/utc_offset.h"

namespace {

const FigureKey& totalAt(int index) {
  return figureKeys().totals[static_cast<size_t>(index)];
}
const FigureKey& nodeAt(int index) { return figureKeys().nodes[static_cast<size_t>(index)]; }

// The series figures in their order: the series each gives, and its key.
struct SeriesFigure {
  BusyKind kind;
  const char* key;
};
constexpr SeriesFigure kSeries[kSeriesFigures] = {
    {kBusyAnswer, "answer"},     {kBusyDial, "dial"},         {kBusyTerminal, "terminal"},
    {kBusyBBS, "bbs"},           {kBusyExternal, "external"}, {kBusyIncoming, "incoming"},
    {kBusyOutgoing, "outgoing"}};

// The series figure of each place in kBusyStackOrder; -1 where no figure
// gives that series.
constexpr std::array<int, kSeriesFigures> stackedFigures() {
  std::array<int, kSeriesFigures> stack{};
  for (int level = 0; level < kSeriesFigures; ++level) {
    stack[static_cast<size_t>(level)] = -1;
    for (int figure = 0; figure < kSeriesFigures; ++figure) {
      if (kSeries[figure].kind == kBusyStackOrder[level]) stack[static_cast<size_t>(level)] = figure;
    }
  }
  return stack;
}
constexpr std::array<int, kSeriesFigures> kStackedFigures = stackedFigures();
static_assert(std::find(kStackedFigures.begin(), kStackedFigures.end(), -1) ==
                  kStackedFigures.end(),
              "every series stacked is a series figure");

// The division of evaluateExactExpression: the operands as signed 64-bit
// numbers, 0 for a division by 0, the smallest number for that one by -1.
int64_t exactQuotient(uint64_t dividend, uint64_t divisor) {
  const auto left = static_cast<int64_t>(dividend);
  const auto right = static_cast<int64_t>(divisor);
  if (right == 0) return 0;
  if (left == std::numeric_limits<int64_t>::min() && right == -1) return left;
  return left / right;
}

// Sums wrap modulo 2^64, as the expression's do.
TwoWayFigure twoWay(uint64_t in, uint64_t out) { return {in, out, in + out}; }

// The days' figures follow the totals' order but for links, the last
// (stats/day_counts.h).
static_assert(kDayCrashMarks == kTotalFigures - 1);

void formatClock(const TimeOfDay& time, char* out, size_t size) {
  std::snprintf(out, size, "%02d:%02d", time.hour % 100, time.minute % 100);
}

}  // namespace

void formatLocalMoment(RunState& run, Moment moment, char* out, size_t size) {
  const LocalDateTime local = toLocalTime(run.clock, moment);
  char offset[kUtcOffsetTextSize + 1];
  offset[utcOffsetText(utcOffset(local, moment), OffsetForm::kExtended, offset)] = '\0';
  std::snprintf(out, size, "%04d-%02d-%02dT%02d:%02d:%02d%s", local.year, local.month, local.day,
                local.hour, local.minute, local.second, offset);
}

const char* totalFigureKey(int index) { return totalAt(index).key.data(); }
const char* totalFigureKeyword(int index) {
  return valueKeywordAt(totalAt(index).keyword).name.data();
}
uint64_t totalFigure(const RunState& run, int index) {
  return valueKeywordExact(run, totalAt(index).keyword, nullptr);
}
int32_t totalReportFigure(const RunState& run, int index) {
  return valueKeywordFigure(run, totalAt(index).keyword, nullptr);
}

const char* nodeFigureKey(int index) { return nodeAt(index).key.data(); }
const char* nodeFigureKeyword(int index) {
  return valueKeywordAt(nodeAt(index).keyword).name.data();
}
uint64_t nodeFigure(const RunState& run, const NodeStats& node, int index) {
  return valueKeywordExact(run, nodeAt(index).keyword, &node);
}
int32_t nodeReportFigure(const RunState& run, const NodeStats& node, int index) {
  return valueKeywordFigure(run, nodeAt(index).keyword, &node);
}
uint64_t nodeFigureTotal(const RunState& run, int index) {
  return totalFigure(run, nodeAt(index).total);
}

CallFigures callFigures(const RunState& run) {
  CallFigures calls;
  calls.dials = run.dialCount;
  calls.answers = run.answerCount;
  calls.busySeconds = run.busySeconds;
  calls.onlineSeconds = run.onlineSeconds;
  calls.answeredShare = exactQuotient(calls.answers * 100, calls.answers + calls.dials);
  calls.onlineShare =
      exactQuotient(calls.onlineSeconds, static_cast<uint64_t>(exactQuotient(calls.busySeconds, 100)));
  return calls;
}

SessionFigures sessionFigures(const RunState& run) {
  const NodeStats& totals = run.totals;
  SessionFigures sessions;
  sessions.sessions = twoWay(totals.ins, totals.outs);
  sessions.onlineSeconds = twoWay(totals.inElapsed, totals.outElapsed);
  return sessions;
}

TrafficFigures trafficFigures(const RunState& run) {
  const NodeStats& totals = run.totals;
  TrafficFigures traffic;
  traffic.mail = twoWay(totals.recvMail, totals.sentMail);
  traffic.echo = twoWay(totals.recvEcho, totals.sentEcho);
  traffic.files = twoWay(totals.recvFiles, totals.sentFiles);
  traffic.all = twoWay(traffic.mail.in + traffic.echo.in + traffic.files.in,
                       traffic.mail.out + traffic.echo.out + traffic.files.out);
  return traffic;
}

NodeLineFigures nodeLineFigures(const NodeStats& node) {
  NodeLineFigures line;
  line.ins = node.ins;
  line.outs = node.outs;
  line.received = node.recvMail + node.recvEcho + node.recvFiles;
  line.sent = node.sentMail + node.sentEcho + node.sentFiles;
  line.onlineSeconds = node.inElapsed + node.outElapsed;
  return line;
}

int32_t figureNodeCount(const RunState& run) {
  return std::clamp<int32_t>(run.nodeCount, 0, static_cast<int32_t>(run.nodeTable.size()));
}

int formatNodeAddress(const NodeStats& node, char* out, size_t size) {
  char text[kAddressTextSize];
  if (size == 0) return 0;
  const size_t length = std::min(addressText(node, text), size - 1);
  std::memcpy(out, text, length);
  out[length] = '\0';
  return static_cast<int>(length);
}

PeriodFigures periodFigures(RunState& run) {
  PeriodFigures period;
  formatLocalMoment(run, run.periodStart, period.start, sizeof period.start);
  formatLocalMoment(run, run.periodEnd, period.end, sizeof period.end);
  period.days = run.dayCount;
  return period;
}

WindowFigures windowFigures(const RunState& run) {
  WindowFigures window;
  window.wholeDay = run.workWindow.wholeDay == 1;
  formatClock(run.workWindow.start, window.start, sizeof window.start);
  formatClock(run.workWindow.end, window.end, sizeof window.end);
  window.slotsPerHour = run.timeGrid.slotsPerHour;
  return window;
}

int figureSlots(const RunState& run) {
  return 24 * std::clamp(run.timeGrid.slotsPerHour, 0, (kLineCells - 1) / 24);
}

constinit const std::array<int, kSeriesFigures> kSeriesStack = kStackedFigures;

const char* seriesKey(int index) { return kSeries[index].key; }

int32_t seriesPercent(const RunState& run, int index, int slot) {
  return run.busyPercent[static_cast<size_t>(kSeries[index].kind)][static_cast<size_t>(slot)];
}

int badAnswerLevel(const RunState& run, int slot) {
  if (!run.badLine) return 0;
  switch ((*run.badLine)[static_cast<size_t>(slot)]) {
    case kBlank: return 0;
    case kLightShade: return 1;
    case kMediumShade: return 2;
    case kDarkShade: return 3;
    default: return 4;
  }
}

uint64_t badAnswerCount(const RunState& run, int slot) {
  return run.badCounts ? (*run.badCounts)[static_cast<size_t>(slot)] : 0;
}

TimelineMark timelineMark(const NodeStats& node, int slot) {
  if (!node.line) return TimelineMark::kNone;
  switch ((*node.line)[static_cast<size_t>(slot)]) {
    case kLeftHalf: return TimelineMark::kFirst;
    case kRightHalf: return TimelineMark::kLast;
    case kFullBlock: return TimelineMark::kFull;
    case kCrashMark: return TimelineMark::kCrash;
    default: return TimelineMark::kNone;
  }
}

const char* timelineMarkName(TimelineMark mark) {
  switch (mark) {
    case TimelineMark::kFirst: return "first";
    case TimelineMark::kLast: return "last";
    case TimelineMark::kFull: return "full";
    case TimelineMark::kCrash: return "crash";
    default: return "none";
  }
}

const char* dayFigureKey(int index) {
  if (index == kDayCrashMarks) return "crash_marks";
  if (index == kDayBadAnswers) return "bad_answers";
  return totalFigureKey(index);
}

int32_t figureDayCount(const RunState& run) {
  return static_cast<int32_t>(run.days.rows.size());
}

uint64_t dayFigure(const RunState& run, int day, int index) {
  return run.days.rows[static_cast<size_t>(day)][static_cast<size_t>(index)];
}

DayBounds dayBounds(RunState& run, int day) {
  DayBounds bounds;
  const int32_t date = run.days.dates[static_cast<size_t>(day)];
  std::snprintf(bounds.date, sizeof bounds.date, "%04d-%02d-%02d", date / 10000 % 10000,
                date / 100 % 100, date % 100);
  formatLocalMoment(run, run.days.starts[static_cast<size_t>(day)], bounds.start,
                    sizeof bounds.start);
  formatLocalMoment(run, run.days.ends[static_cast<size_t>(day)], bounds.end, sizeof bounds.end);
  return bounds;
}
