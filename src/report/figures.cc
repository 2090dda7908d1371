#include "report/figures.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "report/values.h"

namespace {

constexpr size_t kKeySize = 24;

struct Figure {
  size_t keyword = 0;  // index in the value keyword table
  std::array<char, kKeySize> key{};
  int total = -1;  // node figures: the total figure of the same counter
};

struct FigureTables {
  std::array<Figure, kTotalFigures> totals{};
  std::array<Figure, kNodeFigures> nodes{};
};

// "TotalInMail" -> "in_mail": the keyword without its Total or Node, in
// snake case. The station's two durations say their unit.
std::array<char, kKeySize> snakeKey(std::string_view keyword) {
  std::array<char, kKeySize> key{};
  if (keyword == "TotalBusy") keyword = "TotalBusySeconds";
  if (keyword == "TotalOnline") keyword = "TotalOnlineSeconds";
  const std::string_view name = keyword.substr(keyword.rfind("Total", 0) == 0 ? 5 : 4);
  size_t length = 0;
  for (size_t i = 0; i < name.size() && length + 2 < kKeySize; ++i) {
    const char c = name[i];
    if (c >= 'A' && c <= 'Z') {
      if (i > 0) key[length++] = '_';
      key[length++] = static_cast<char>(c - 'A' + 'a');
    } else {
      key[length++] = c;
    }
  }
  return key;
}

FigureTables makeTables() {
  FigureTables tables;
  int totals = 0, nodes = 0;
  // The session counts lead the node figures; the rest keep table order.
  for (int pass = 0; pass < 2; ++pass) {
    for (size_t k = 0; k < valueKeywordCount(); ++k) {
      const ValueKeywordEntry entry = valueKeywordAt(k);
      const bool sessions = entry.name == "NodeIns" || entry.name == "NodeOuts";
      if (entry.scope == ValueKeywordScope::kTotal && pass == 0 && totals < kTotalFigures) {
        tables.totals[static_cast<size_t>(totals++)] = {k, snakeKey(entry.name)};
      } else if (entry.scope == ValueKeywordScope::kNode && sessions == (pass == 0) &&
                 nodes < kNodeFigures) {
        tables.nodes[static_cast<size_t>(nodes++)] = {k, snakeKey(entry.name)};
      }
    }
  }
  // The days' figures follow the totals' order (stats/day_counts.h).
  static_assert(kDayFigures == kDayFigureCount && kDayCrashMarks == kTotalFigures - 1);
  if (totals != kTotalFigures || nodes != kNodeFigures ||
      std::strcmp(tables.totals[kTotalFigures - 1].key.data(), "links") != 0) {
    std::fputs("krel: the value keyword table does not hold the figures\n", stderr);
    std::abort();
  }
  for (Figure& node : tables.nodes) {
    for (int t = 0; t < kTotalFigures; ++t) {
      if (std::strcmp(tables.totals[static_cast<size_t>(t)].key.data(), node.key.data()) == 0) {
        node.total = t;
      }
    }
  }
  return tables;
}

const FigureTables& tables() {
  static const FigureTables built = makeTables();
  return built;
}

const Figure& totalAt(int index) { return tables().totals[static_cast<size_t>(index)]; }
const Figure& nodeAt(int index) { return tables().nodes[static_cast<size_t>(index)]; }

constexpr int kSeriesOrder[kSeriesFigures] = {kBusyAnswer,   kBusyDial,     kBusyTerminal,
                                              kBusyBBS,      kBusyExternal, kBusyIncoming,
                                              kBusyOutgoing};
constexpr const char* kSeriesKeys[kSeriesFigures] = {"answer",   "dial",     "terminal", "bbs",
                                                     "external", "incoming", "outgoing"};

void formatClock(const TimeOfDay& time, char* out, size_t size) {
  std::snprintf(out, size, "%02d:%02d", time.hour % 100, time.minute % 100);
}

}  // namespace

void formatLocalMoment(RunState& run, Moment moment, char* out, size_t size) {
  const LocalDateTime local = toLocalTime(run.clock, moment);
  const int64_t offset = wallSeconds(local) - int64_t{moment};
  const int64_t minutes = (offset < 0 ? -offset : offset) / 60;
  std::snprintf(out, size, "%04d-%02d-%02dT%02d:%02d:%02d%c%02d:%02d", local.year, local.month,
                local.day, local.hour, local.minute, local.second, offset < 0 ? '-' : '+',
                static_cast<int>(minutes / 60 % 100), static_cast<int>(minutes % 60));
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

int32_t figureNodeCount(const RunState& run) {
  return std::clamp<int32_t>(run.nodeCount, 0, static_cast<int32_t>(run.nodeTable.size()));
}

int formatNodeAddress(const NodeStats& node, char* out, size_t size) {
  // "%d:%d/%d.%d" without printf: it is written once per node.
  char text[48];
  char* end = text;
  const int32_t parts[] = {node.zone, node.net, node.node, node.point};
  for (int i = 0; i < 4; ++i) {
    if (i > 0) *end++ = ":/."[i - 1];
    end = std::to_chars(end, text + sizeof text, parts[i]).ptr;
  }
  if (size == 0) return 0;
  const size_t length = std::min(static_cast<size_t>(end - text), size - 1);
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

const char* seriesKey(int index) { return kSeriesKeys[index]; }

int32_t seriesPercent(const RunState& run, int index, int slot) {
  return run.busy[static_cast<size_t>(kSeriesOrder[index])][static_cast<size_t>(slot)];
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

int dayFigureTotal(int index) { return index < kDayCrashMarks ? index : -1; }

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
