// The sections of the statistics page (html_page.h) and the figure text
// they share. Each section appends its HTML to a string; the node table,
// which grows with the nodes, hands its rows to the page's output as it
// goes. Every figure comes from report/figures.h.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "history/history_view.h"
#include "text/figure_text.h"
#include "text/html_text.h"
#include "run/run_state.h"
#include "run/output_buffer.h"

// The page's text, composed in `piece` and handed to the output buffer
// (run/output_buffer.h) a row of the node table at a time and once at
// the end, so that the piece stays small however many nodes there are.
struct PageWriter {
  OutputBuffer file;
  std::string piece;

  void passPiece() {
    writeOutput(file, piece);
    piece.clear();
  }
};

// What every section that lists nodes says when the period has none.
constexpr const char kNoNodeText[] = "No node called or called in.";

// A figure as the page writes it for a reader: a count (appendCount,
// "1,224,614"), a duration (the report's timeText, with its zero hour), a
// size (appendSize, "2.1 GB") or a whole percentage ("25%").
enum class Format { kInt, kTime, kSize, kPercent };

void appendFigure(std::string& out, int64_t value, Format format);

// A moment in ISO 8601 local time with its offset (formatLocalMoment,
// "2026-12-16T00:00:00+01:00") as the page shows it: "2026-12-16 00:00" in
// a <time> element, then "(UTC+01:00, Europe/Berlin)", the zone's name
// where `zone` is not empty.
void appendTimeElement(std::string& out, std::string_view iso, const std::string& zone);

// "Calls, sessions and traffic": the global figures in the example
// template's rows, each cell with its exact value in data-value.
void appendGlobalFigures(std::string& out, const RunCounts& counts);

// "Nodes by zone": the totals of the points, of each zone and of all, as
// the example template's TotalGraph lines give them.
void appendNodeTotals(std::string& out, const RunSettings& settings, const RunCounts& counts);

// The busiest nodes: at most kBusiestNodes indices of counts.nodeTable, by
// traffic (received and sent, nodeLineFigures) from the most, nodes of
// equal traffic in report order.
constexpr int32_t kBusiestNodes = 50;
std::vector<int32_t> busiestNodes(const RunCounts& counts);

// The slots of a node's time line with a CRASH mark (timelineMark).
int32_t crashMarkCount(const NodeStats& node, int slots);

// "Busiest nodes" (id="top-nodes"): the nodes of `busiest` with their
// traffic, its share of all and a bar of it, sessions, time on line and
// CRASH marks, each address a link to its node's own view.
void appendTopNodes(std::string& out, const RunSettings& settings, const RunCounts& counts,
                    const std::vector<int32_t>& busiest);

// The hatch patterns that the busy chart's series refer to, once at the
// top of the body.
void appendPatterns(std::string& out);

// "Line activity by time of day": the busy chart, the bad answers and the
// same figures as a table by slot.
void appendActivity(std::string& out, const RunSettings& settings, const RunCounts& counts);

// A day of the chart of days: its date, "2026-12-19", the datetime of its
// <time> in the table (the window's start, or the date itself), and its
// sessions, traffic and seconds on line.
struct PageDay {
  char date[16] = {};
  char start[32] = {};
  uint64_t values[3] = {};
};

// What a chart of days is called: the ids of the chart and of its table,
// the table's name (its summary and label), the chart's <title>, and the
// note that stands in place of the chart when every figure is 0.
struct DayChartNames {
  const char* chartId;
  const char* tableId;
  const char* tableName;
  const char* chartTitle;
  const char* noSession;
};

// The days whose dates a chart of `days` days writes under its bars: from
// `first` to `last` (none where last < first), every `every`-th, each
// where it has room at a phone's text size, clear of the next one, of the
// measures' names and of the chart's edges.
struct DateLabels {
  int32_t first = 0;
  int32_t last = -1;
  int32_t every = 1;
};
DateLabels dateLabels(int32_t days);

// The days' three rows of bars, each to the scale of its highest day
// (which it names), with the dates of dateLabels under them, the readout,
// and the same figures as a table in a <details>; `rows` holds at least
// one day.
void appendDayChart(std::string& out, const std::vector<PageDay>& rows,
                    const DayChartNames& names);

// "Day by day" (id="days"): the sessions, traffic and time on line of each
// day's window (figureDayCount, dayFigure) as a chart (id="days-chart")
// with the dates under it, and the same as a table (id="day-table").
void appendDays(std::string& out, const RunCounts& counts, LocalClock& clock);

// "All nodes" (id="nodes"): every node in report order with its time line,
// in tables of 256 rows that the browser lays out as they come into view,
// with the filter box that the page's script shows; each row carries its
// node's id (appendNodeId), which appendTopNodes links to and which opens
// the node's own view. Print leaves the list out unless the body has class
// print-all.
void appendNodes(PageWriter& writer, const RunSettings& settings, const RunCounts& counts);

// The id of a node's row in "All nodes", from its address:
// "node-2-5020-10-0"; the page's script opens the node's own view where
// the URL names it.
void appendNodeId(std::string& out, const NodeAddress& address);

// The node's own view (id="node-view"), empty and hidden: the page's
// script fills it from the "node-days" block when a node is opened.
void appendNodeView(std::string& out);

// The links to download the run's JSON and CSV (id="downloads"), hidden:
// the page's script shows them and makes each text when it is clicked.
void appendDownloads(std::string& out);

// The data block "node-days" (JSON): the dates of the windows, and for
// each node in report order an array of its windows with sessions, six
// numbers each (the window's index, In, Out, traffic (received and sent),
// seconds on line, CRASH marks, as nodeLineFigures sums them), then its
// last contact in local time to the minute ("2026-12-16 09:00") when it
// has a window.
void appendNodeDays(PageWriter& writer, const RunCounts& counts, LocalClock& clock);

// The data block "export-data" (JSON), from which the page's script makes
// `krel-log export`'s JSON and CSV byte for byte: the JSON (`json`) up to
// its nodes and from its messages on, the CSV's (`csv`) header, its period
// columns once, its rows without them, the time-line mark names, the slots
// of a line and each node's time line as one letter for two slots ('A' +
// first * 5 + second, by TimelineMark; the last slot of an odd count with
// 0), a run of one letter as the letter and its length ("A11Y16T"). The
// rows leave out the address parts too, which the address gives. The JSON's node
// lines are the CSV row's address and figures under the header's names
// and the time line's names. Nothing when either text is empty.
void appendExportData(PageWriter& writer, const RunSettings& settings, const RunCounts& counts,
                      const std::string& json, const std::string& csv);

// The most the history section draws, however much the history holds: the
// chart of days the last kHistoryDays of view.days, the table of months
// the last kHistoryMonths, the busiest nodes the first kHistoryNodes.
constexpr size_t kHistoryDays = 400;
constexpr size_t kHistoryMonths = 120;
constexpr size_t kHistoryNodes = 50;

// The change from `previous` to `current` in percent of `previous`, to a
// tenth with its sign ("+12.5%", "-3%", "0%"); "new" where previous is 0
// and current is not, "\u2014" (an em dash) where both are 0.
void appendHistoryChange(std::string& out, uint64_t current, uint64_t previous);

// "History" (id="history"): the intro naming the history's work window and
// zone; "The period and the one before" (id="history-change"), the
// headline figures of view.current and view.previous with the change;
// "Day by day", view.days on the chart of days (id="history-chart",
// table id="history-day-table") with the calendar days between the first
// and the last that have no stored window; "By month" (id="history-months");
// and the period's busiest nodes (id="history-nodes") with their last
// contact in local time (`clock`). Each part says so in words when it has
// nothing to show.
void appendHistory(std::string& out, const HistoryView& view, LocalClock& clock);
