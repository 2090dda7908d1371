/*
 * Turns the counters of a finished run into numbers, keys and short texts, one small answer per
 * call. Totals and node figures go through an index into figureKeys, whose entry gives the row of
 * the value keyword table to evaluate; series, shades, time lines and days are read straight from
 * the run's arrays. The summary structs are filled from the counters directly, adding and dividing
 * in 64 bits. Indices, slots and days are not checked here, so callers keep them below the
 * matching counts. Moments are converted through the caller's LocalClock.
 */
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

// The series figures in their order (export's and the page's), by the
// series each gives.
constexpr BusyKind kSeries[kSeriesFigures] = {kBusyAnswer,   kBusyDial,     kBusyTerminal,
                                              kBusyBBS,      kBusyExternal, kBusyIncoming,
                                              kBusyOutgoing};

// The series figure of each place in kBusyStackOrder; -1 where no figure
// gives that series.
constexpr std::array<int, kSeriesFigures> stackedFigures() {
  // Joins two tables on the series they share: kBusyStackOrder gives the series of a level,
  // kSeries the series of a figure, and the result leads from level to figure.
  std::array<int, kSeriesFigures> stack{};
  for (int level = 0; level < kSeriesFigures; ++level) {
    stack[static_cast<size_t>(level)] = -1;
    for (int figure = 0; figure < kSeriesFigures; ++figure) {
      if (kSeries[figure] == kBusyStackOrder[level]) stack[static_cast<size_t>(level)] = figure;
    }
  }
  return stack;
}
constexpr std::array<int, kSeriesFigures> kStackedFigures = stackedFigures();
// A -1 left in the table would make seriesKey or seriesPercent index kSeries out of range, so a
// stacked series missing from kSeries stops the build instead.
static_assert(std::find(kStackedFigures.begin(), kStackedFigures.end(), -1) ==
                  kStackedFigures.end(),
              "every series stacked is a series figure");

// The division of evaluateExactExpression: the operands as signed 64-bit
// numbers, 0 for a division by 0, the smallest number for that one by -1.
int64_t exactQuotient(uint64_t dividend, uint64_t divisor) {
  const auto left = static_cast<int64_t>(dividend);
  const auto right = static_cast<int64_t>(divisor);
  if (right == 0) return 0;
  // The true quotient, 2^63, does not fit in int64_t, and dividing would be undefined behaviour.
  if (left == std::numeric_limits<int64_t>::min() && right == -1) return left;
  return left / right;
}

// Sums wrap modulo 2^64, as the expression's do.
TwoWayFigure twoWay(uint64_t in, uint64_t out) { return {in, out, in + out}; }

// The days' figures follow the totals' order but for links, the last
// (stats/day_counts.h).
static_assert(kDayCrashMarks == kTotalFigures - 1);

// The remainders limit each number to two digits and a sign, so even "-99:-99" with its terminator
// fits the 8 bytes that WindowFigures has for it.
void formatClock(const TimeOfDay& time, char* out, size_t size) {
  std::snprintf(out, size, "%02d:%02d", time.hour % 100, time.minute % 100);
}

}  // namespace

void formatLocalMoment(LocalClock& clock, Moment moment, char* out, size_t size) {
  const LocalDateTime local = toLocalTime(clock, moment);
  char offset[kUtcOffsetTextSize + 1];
  // The returned length is where the terminator goes, hence the one byte beyond
  // kUtcOffsetTextSize. The offset is worked out for this very moment, so two bounds on either
  // side of a clock change can carry different ones.
  offset[utcOffsetText(utcOffset(local, moment), OffsetForm::kExtended, offset)] = '\0';
  std::snprintf(out, size, "%04d-%02d-%02dT%02d:%02d:%02d%s", local.year, local.month, local.day,
                local.hour, local.minute, local.second, offset);
}

const char* totalFigureKey(int index) { return totalAt(index).key.data(); }
uint64_t totalFigure(const RunCounts& counts, int index) {
  return valueKeywordExact({counts}, totalAt(index).keyword);
}
int32_t totalReportFigure(const RunCounts& counts, int index) {
  return valueKeywordFigure({counts}, totalAt(index).keyword);
}

const char* nodeFigureKey(int index) { return nodeAt(index).key.data(); }
uint64_t nodeFigure(const RunCounts& counts, const NodeStats& node, int index) {
  return valueKeywordExact({counts, 0, &node}, nodeAt(index).keyword);
}
int32_t nodeReportFigure(const RunCounts& counts, const NodeStats& node, int index) {
  return valueKeywordFigure({counts, 0, &node}, nodeAt(index).keyword);
}
uint64_t nodeFigureTotal(const RunCounts& counts, int index) {
  // A node key without an equal total key has total -1, which the cast in totalAt would turn into
  // a huge index; this relies on FigureKeys::nodesHaveTotals being true.
  return totalFigure(counts, nodeAt(index).total);
}

CallFigures callFigures(const RunCounts& counts) {
  CallFigures calls;
  calls.dials = counts.dialCount;
  calls.answers = counts.answerCount;
  calls.busySeconds = counts.busySeconds;
  calls.onlineSeconds = counts.onlineSeconds;
  // 30 answers and 90 dials give 3000 / 120 = 25; with no calls at all the divisor is 0 and so is
  // the share.
  calls.answeredShare = exactQuotient(calls.answers * 100, calls.answers + calls.dials);
  // The divisor is rounded down first: 7250 busy seconds become 72, and 3600 seconds online then
  // give 50. Below 100 busy seconds the divisor is 0, which makes the share 0.
  calls.onlineShare =
      exactQuotient(calls.onlineSeconds, static_cast<uint64_t>(exactQuotient(calls.busySeconds, 100)));
  return calls;
}

SessionFigures sessionFigures(const RunCounts& counts) {
  const NodeStats& totals = counts.totals;
  SessionFigures sessions;
  sessions.sessions = twoWay(totals.ins, totals.outs);
  sessions.onlineSeconds = twoWay(totals.inElapsed, totals.outElapsed);
  return sessions;
}

TrafficFigures trafficFigures(const RunCounts& counts) {
  const NodeStats& totals = counts.totals;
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

int32_t figureNodeCount(const RunCounts& counts) {
  // Keeps a walk over the nodes inside nodeTable, whatever nodeCount says; a negative count gives
  // no nodes.
  return std::clamp<int32_t>(counts.nodeCount, 0, static_cast<int32_t>(counts.nodeTable.size()));
}

int formatNodeAddress(const NodeStats& node, char* out, size_t size) {
  char text[kAddressTextSize];
  // With size 0 there is no room for a terminator, and size - 1 below would wrap to the largest
  // size_t and no longer limit the copy.
  if (size == 0) return 0;
  const size_t length = std::min(addressText(node, text), size - 1);
  std::memcpy(out, text, length);
  out[length] = '\0';
  return static_cast<int>(length);
}

PeriodFigures periodFigures(const RunSettings& settings, const RunCounts& counts,
                            LocalClock& clock) {
  PeriodFigures period;
  formatLocalMoment(clock, settings.periodStart, period.start, sizeof period.start);
  formatLocalMoment(clock, settings.periodEnd, period.end, sizeof period.end);
  period.days = counts.dayCount;
  return period;
}

WindowFigures windowFigures(const RunSettings& settings) {
  WindowFigures window;
  window.wholeDay = settings.workWindow.span == WindowSpan::kWholeDay;
  formatClock(settings.workWindow.start, window.start, sizeof window.start);
  formatClock(settings.workWindow.end, window.end, sizeof window.end);
  window.slotsPerHour = settings.timeGrid.slotsPerHour;
  return window;
}

int figureSlots(const RunSettings& settings) {
  // Limiting the rate before multiplying keeps the result a multiple of 24 and at most kLineCells
  // - 1; a negative rate gives no slots.
  return 24 * std::clamp(settings.timeGrid.slotsPerHour, 0, (kLineCells - 1) / 24);
}

// The copy of kStackedFigures that other sources can link to; constinit has it filled before any
// dynamic initialisation could read it.
constinit const std::array<int, kSeriesFigures> kSeriesStack = kStackedFigures;

const char* seriesKey(int index) { return kBusySeries[kSeries[index]].key; }
const char* seriesName(int index) { return kBusySeries[kSeries[index]].name; }

int32_t seriesPercent(const RunCounts& counts, int index, int slot) {
  return counts.busyPercent[static_cast<size_t>(kSeries[index])][static_cast<size_t>(slot)];
}

int badAnswerLevel(const RunCounts& counts, int slot) {
  // Without a BadLine each slot reads as blank.
  if (!counts.badLine) return 0;
  switch ((*counts.badLine)[static_cast<size_t>(slot)]) {
    case kBlank: return 0;
    case kLightShade: return 1;
    case kMediumShade: return 2;
    case kDarkShade: return 3;
    default: return 4;
  }
}

uint64_t badAnswerCount(const RunCounts& counts, int slot) {
  // 0 also stands for a run that holds no badCounts, so it does not prove that the slot had no bad
  // answers.
  return counts.badCounts ? (*counts.badCounts)[static_cast<size_t>(slot)] : 0;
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
  // Must come before the fall-through: crash marks take the place that "links" has among the
  // totals, and totalFigureKey would return that key.
  if (index == kDayCrashMarks) return "crash_marks";
  if (index == kDayBadAnswers) return "bad_answers";
  return totalFigureKey(index);
}

int32_t figureDayCount(const RunCounts& counts) {
  return static_cast<int32_t>(counts.days.rows.size());
}

uint64_t dayFigure(const RunCounts& counts, int day, int index) {
  return counts.days.rows[static_cast<size_t>(day)][static_cast<size_t>(index)];
}

DayBounds dayBounds(const RunCounts& counts, LocalClock& clock, int day) {
  DayBounds bounds;
  const int32_t date = counts.days.dates[static_cast<size_t>(day)];
  // The date is a decimal number, year first: 20261219 gives 2026, 12 and 19. The remainders also
  // bound the length, so the text fits bounds.date.
  std::snprintf(bounds.date, sizeof bounds.date, "%04d-%02d-%02d", date / 10000 % 10000,
                date / 100 % 100, date % 100);
  formatLocalMoment(clock, counts.days.starts[static_cast<size_t>(day)], bounds.start,
                    sizeof bounds.start);
  formatLocalMoment(clock, counts.days.ends[static_cast<size_t>(day)], bounds.end,
                    sizeof bounds.end);
  return bounds;
}
