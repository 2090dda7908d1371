// The figures of a post-processed run, gathered for the outputs that
// programs and web pages read (krel-log export, krel-log html). Each figure
// is taken the way the report takes it, so an output agrees with a template
// that prints the same thing:
// - totals and node figures through the value keyword table, exact
//   (valueKeywordExact): unsigned 64-bit counts that do not wrap, whose low
//   32 bits are what the report's value tags read (valueKeywordFigure, also
//   given here as the ...ReportFigure functions);
// - series, bad-answer levels and time lines from the cells that BusyGraph,
//   BadGraph and NodeGraph draw, one entry per slot of the day
//   (figureSlots: 24 x slotsPerHour), slot 0 beginning at local midnight;
//   the graphs show the window's slots from its first hour (columnSlot);
// - the period's bounds converted as the date tags convert them
//   (toLocalTime), with their UTC offset;
// - the sums and shares that the example template works out in its value
//   tags (examples/report.tpl), each written here once, over the exact
//   counts and in the arithmetic of evaluateExactExpression: 64 bits that
//   wrap, a division by 0 giving 0.
// Read it after countRun returned kReady. Nothing here changes the run's
// figures or allocates: a writer walks the node table and the slots and
// writes as it goes, in constant memory.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "run/run_state.h"

// Totals: every Total keyword in table order, under its key in snake case:
// "dials", "answers", "busy_seconds", "online_seconds", "in_mail", ...,
// "ins", "outs", "links".
constexpr int kTotalFigures = 4 + static_cast<int>(kNodeCounterCount) + 1;
const char* totalFigureKey(int index);      // index < kTotalFigures
uint64_t totalFigure(const RunCounts& counts, int index);       // exact
int32_t totalReportFigure(const RunCounts& counts, int index);  // as a value tag reads it

// Node figures: every Node keyword, the session counts first ("ins",
// "outs"), then the traffic in table order ("in_mail" ... "out_elapsed").
constexpr int kNodeFigures = static_cast<int>(kNodeCounterCount);
const char* nodeFigureKey(int index);      // index < kNodeFigures
uint64_t nodeFigure(const RunCounts& counts, const NodeStats& node, int index);  // exact
int32_t nodeReportFigure(const RunCounts& counts, const NodeStats& node, int index);
// The Total keyword of the same counter (TotalIns for "ins"), exact: the
// sum of nodeFigure over the nodes.
uint64_t nodeFigureTotal(const RunCounts& counts, int index);

// The calls and the line as the template's first lines show them; the
// shares are percentages, rounded down.
struct CallFigures {
  uint64_t dials = 0;          // TotalDials
  uint64_t answers = 0;        // TotalAnswers
  uint64_t busySeconds = 0;    // TotalBusy
  uint64_t onlineSeconds = 0;  // TotalOnline
  int64_t answeredShare = 0;   // TotalAnswers*100/(TotalAnswers+TotalDials)
  int64_t onlineShare = 0;     // TotalOnline/(TotalBusy/100)
};
CallFigures callFigures(const RunCounts& counts);

// One figure each way and both ways together (the template's third
// column, the sum of the other two).
struct TwoWayFigure {
  uint64_t in = 0;    // incoming sessions, received traffic
  uint64_t out = 0;   // outgoing sessions, sent traffic
  uint64_t both = 0;  // in + out
};

// The mail sessions: TotalIns and TotalOuts, TotalInElapsed and
// TotalOutElapsed.
struct SessionFigures {
  TwoWayFigure sessions;
  TwoWayFigure onlineSeconds;
};
SessionFigures sessionFigures(const RunCounts& counts);

// The traffic received and sent: TotalRecvMail and TotalSentMail, the
// same of echo mail and files, and `all` the sum of the three.
struct TrafficFigures {
  TwoWayFigure mail;
  TwoWayFigure echo;
  TwoWayFigure files;
  TwoWayFigure all;
};
TrafficFigures trafficFigures(const RunCounts& counts);

// A node's line of the template (its NodeCycle and TotalGraph lines): the
// sessions, the traffic received (NodeRecvMail+NodeRecvEcho+NodeRecvFiles)
// and sent (the same of NodeSent...), and the time on line
// (NodeInElapsed+NodeOutElapsed). Of a node record, or of the sum of the
// nodes a pattern matches (mergeNodeStats).
struct NodeLineFigures {
  uint64_t ins = 0;
  uint64_t outs = 0;
  uint64_t received = 0;
  uint64_t sent = 0;
  uint64_t onlineSeconds = 0;
};
NodeLineFigures nodeLineFigures(const NodeStats& node);

// The nodes in report order: nodeTable[0 .. figureNodeCount - 1].
int32_t figureNodeCount(const RunCounts& counts);
// The address as addressText (report/patterns.h) writes it, as a string cut
// to fit `size`; returns its length. `size` >= 24.
int formatNodeAddress(const NodeStats& node, char* out, size_t size);

// The period: its bounds as ISO 8601 local times with their UTC offset
// ("2026-12-19T00:00:00+01:00"), and dayCount.
struct PeriodFigures {
  char start[32] = {};
  char end[32] = {};
  int32_t days = 0;
};
PeriodFigures periodFigures(const RunSettings& settings, const RunCounts& counts,
                            LocalClock& clock);  // loads the clock's day cache
// Any moment in the form of the period's bounds; `size` >= 32.
void formatLocalMoment(LocalClock& clock, Moment moment, char* out, size_t size);

// The work window as configured: "HH:MM" bounds, whole day for CM.
struct WindowFigures {
  bool wholeDay = false;
  char start[8] = {};
  char end[8] = {};
  int slotsPerHour = 0;
};
WindowFigures windowFigures(const RunSettings& settings);

// Slots of the day: 24 x slotsPerHour (at most 144).
int figureSlots(const RunSettings& settings);

// The seven busy series in this order: "answer", "dial", "terminal",
// "bbs", "external", "incoming", "outgoing"; each slot's percentage, the
// number that BusyGraph stacks. Keys and names are kBusySeries's
// (run/node_stats.h); the name is the legend's ("Answer").
constexpr int kSeriesFigures = 7;
const char* seriesKey(int index);
const char* seriesName(int index);
int32_t seriesPercent(const RunCounts& counts, int index, int slot);
// The series (their indices here) from the bottom of a bar to its top, in
// BusyGraph's stacking order (graphs.h, kBusyStackOrder).
extern const std::array<int, kSeriesFigures> kSeriesStack;

// Bad answers in a slot as BadGraph shades it: 0 blank, 1 light, 2 medium,
// 3 dark shade, 4 full block (four or more).
int badAnswerLevel(const RunCounts& counts, int slot);
// The bad answers in a slot, exact (the shade is their count up to four).
uint64_t badAnswerCount(const RunCounts& counts, int slot);

// A node's time line in a slot as NodeGraph draws it: nothing, the first
// half (left half block), the last half (right half block), the whole slot
// (full block) or a CRASH mark.
enum class TimelineMark : uint8_t { kNone, kFirst, kLast, kFull, kCrash };
TimelineMark timelineMark(const NodeStats& node, int slot);
const char* timelineMarkName(TimelineMark mark);  // "none" ... "crash"

// Days: one per work window of the period, in order (stats/day_counts.h),
// counted when the run set days.wanted before its log was read. Each has
// the total figures but "links" under their keys and at their places
// (dials ... outs: day figure i is total figure i), then "crash_marks"
// (incoming sessions that put a CRASH mark) and "bad_answers" (answers
// that no incoming session followed). The days' figures add up to the
// totals exactly.
constexpr int kDayFigures = kDayFigureCount;
const char* dayFigureKey(int index);  // index < kDayFigures
int32_t figureDayCount(const RunCounts& counts);
uint64_t dayFigure(const RunCounts& counts, int day, int index);  // day < figureDayCount
// A day's window: the local date on which it begins ("2026-12-19") and its
// first and last moments in the form of the period's bounds; the first
// day begins at the period's start, the last ends at its end.
struct DayBounds {
  char date[16] = {};
  char start[32] = {};
  char end[32] = {};
};
DayBounds dayBounds(const RunCounts& counts, LocalClock& clock, int day);
