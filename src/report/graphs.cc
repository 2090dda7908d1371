#include "report/graphs.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <string_view>

#include "report/patterns.h"
#include "report/template.h"
#include "stats/postprocess.h"

namespace {

constexpr char kRule = '\xC4';
constexpr char kCross = '\xC5';
constexpr char kTick = '\xB3';

constexpr int kBusyRows = 11;
constexpr int kCaptionRow = 5;
constexpr const char kDefaultBusyChars[] = "\xDB\xDB\xDB\xB2\xB2\xB1\xB0";

// Row heads, 16 columns: the legend's frame in rows 0 to 2 and 10, and
// between them one row per series, in kBusyStackOrder from its bottom:
// " c Name         |" with the series' graph character, the line on the
// caption row joining the caption's rule.
constexpr int kHeadWidth = 16;
constexpr int kFirstSeriesRow = 3;
constexpr std::string_view kRuleHead =
    " \xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xB4";
constexpr std::string_view kLegendHead = "  Legend:      \xB3";
static_assert(kRuleHead.size() == kHeadWidth && kLegendHead.size() == kHeadWidth);
constexpr int kNameColumn = 3;
constexpr bool busyNamesFit() {
  for (const BusySeriesName& series : kBusySeries) {
    if (std::string_view(series.name).size() > kHeadWidth - kNameColumn - 1) return false;
  }
  return true;
}
static_assert(busyNamesFit(), "every series' name fits the legend");

// Writes the head of row `row` with the graph characters `chars`, one per
// level of the stack; returns its width.
int writeBusyHead(char* out, int row, const char* chars) {
  const int level = row - kFirstSeriesRow;
  if (level < 0 || level >= kBusyKinds) {
    (row == 1 ? kLegendHead : kRuleHead).copy(out, kHeadWidth);
    return kHeadWidth;
  }
  const std::string_view name = kBusySeries[kBusyStackOrder[level]].name;
  std::memset(out, ' ', kHeadWidth);
  out[1] = chars[level];
  name.copy(out + kNameColumn, name.size());
  out[kHeadWidth - 1] = row == kCaptionRow ? '\xC3' : '\xB3';
  return kHeadWidth;
}

int slotsPerHour(const RunSettings& settings) { return settings.timeGrid.slotsPerHour; }

}  // namespace

int graphColumns(const RunSettings& settings) {
  const int perHour = slotsPerHour(settings);
  if (perHour < 2 || perHour > 6 || settings.timeGrid.gridHours < 1) return 0;
  const int64_t columns = int64_t{settings.timeGrid.gridHours} * perHour;
  return columns > kMaxGraphColumns ? kMaxGraphColumns : static_cast<int>(columns);
}

int columnSlot(const RunSettings& settings, int column) {
  const int perHour = slotsPerHour(settings);
  if (perHour < 1) return 0;
  const int startHour = settings.workWindow.start.hour % 24;
  return (column + startHour * perHour) % (24 * perHour);
}

bool isHourColumn(const RunSettings& settings, int column) {
  const int perHour = slotsPerHour(settings);
  return perHour > 0 && column % perHour == 0;
}

void drawSlotLine(ReportContext& report, const LineCells* line) {
  char row[kMaxGraphColumns];
  const int columns = graphColumns(report.settings);
  if (columns > 0) {
    // The slots from the first column's on, wrapping past midnight as
    // columnSlot does; then a tick in each blank hour column.
    const int perHour = slotsPerHour(report.settings);
    const int daySlots = 24 * perHour;
    int slot = columnSlot(report.settings, 0);
    for (int done = 0; done < columns;) {
      const int part = std::min(columns - done, daySlots - slot);
      if (line != nullptr) {
        std::memcpy(row + done, line->data() + slot, static_cast<size_t>(part));
      } else {
        std::memset(row + done, ' ', static_cast<size_t>(part));
      }
      done += part;
      slot = 0;
    }
    for (int i = 0; i < columns; i += perHour) {
      if (row[i] == ' ') row[i] = kTick;
    }
  }
  reportWrite(report, row, static_cast<size_t>(columns));
}

void tagScale(ReportContext& report) {
  char row[kMaxGraphColumns];
  const int columns = graphColumns(report.settings);
  for (int i = 0; i < columns; ++i) row[i] = isHourColumn(report.settings, i) ? kCross : kRule;
  reportWrite(report, row, static_cast<size_t>(columns));
}

void tagTimeLine(ReportContext& report) {
  // A label's second character stands in the column after its hour column,
  // which is never an hour column itself: the row keeps the graph width.
  char row[kMaxGraphColumns + 2];
  const int columns = graphColumns(report.settings);
  int length = 0;
  bool labelled = false;
  for (int i = 0; i < columns; ++i) {
    if (isHourColumn(report.settings, i)) {
      // Hours are 0..23: two characters, the second a blank for one digit.
      const int hour = (columnSlot(report.settings, i) / slotsPerHour(report.settings)) % 24;
      row[length] = static_cast<char>(hour < 10 ? '0' + hour : '0' + hour / 10);
      row[length + 1] = static_cast<char>(hour < 10 ? ' ' : '0' + hour % 10);
      length += 2;
      labelled = true;
    } else if (labelled) {
      labelled = false;
    } else {
      row[length++] = ' ';
    }
  }
  reportWrite(report, row, static_cast<size_t>(length));
}

void tagLine(ReportContext& report) {
  char row[kMaxGraphColumns];
  const int columns = graphColumns(report.settings);
  std::memset(row, kRule, sizeof row);
  reportWrite(report, row, static_cast<size_t>(columns));
}

void tagBusyGraph(ReportContext& report, const char* characters, const char* caption) {
  const char* chars =
      characters != nullptr && std::strlen(characters) == kBusyKinds ? characters
                                                                    : kDefaultBusyChars;
  const int columns = graphColumns(report.settings);

  // Running sums in stacking order per column; int64 so that large
  // percentages cannot overflow.
  int64_t stacked[kMaxGraphColumns][kBusyKinds];
  for (int i = 0; i < columns; ++i) {
    const int slot = columnSlot(report.settings, i);
    int64_t sum = 0;
    for (int k = 0; k < kBusyKinds; ++k) {
      sum += report.counts.busyPercent[kBusyStackOrder[k]][static_cast<size_t>(slot)];
      stacked[i][k] = sum;
    }
  }

  for (int r = 0; r < kBusyRows; ++r) {
    char row[kHeadWidth + kMaxGraphColumns];
    const int headLength = writeBusyHead(row, r, chars);

    const int64_t threshold = 96 - 9 * r;
    const char empty = r == kCaptionRow ? kRule : ' ';
    for (int i = 0; i < columns; ++i) {
      char cell = empty;
      for (int k = 0; k < kBusyKinds; ++k) {
        if (stacked[i][k] >= threshold) {
          cell = chars[k];
          break;
        }
      }
      row[headLength + i] = cell;
    }
    reportWrite(report, row, static_cast<size_t>(headLength) + static_cast<size_t>(columns));
    if (r == kCaptionRow && caption != nullptr) reportWrite(report, caption, std::strlen(caption));
    if (r < kBusyRows - 1) reportWrite(report, "\n", 1);
  }
}

void tagNodeGraph(ReportContext& report) {
  drawSlotLine(report, report.currentNode != nullptr ? report.currentNode->line.get() : nullptr);
}

void tagBadGraph(ReportContext& report) { drawSlotLine(report, report.counts.badLine.get()); }

TagResult tagTotalGraph(ReportContext& report, const char* pattern, const char* label) {
  AddressPattern parsed;
  if (!parseAddressPattern(pattern, &parsed)) {
    printInvalidAddress(report.messages, pattern);
    return TagResult::kFailed;
  }

  report.patternCount = 0;
  report.patternTotals = NodeStats{};
  // Without memory for the line the counters are still summed and the
  // line draws empty.
  report.patternTotals.line.reset(new (std::nothrow) LineCells);
  if (report.patternTotals.line) report.patternTotals.line->fill(kBlank);

  const size_t count = std::min<size_t>(static_cast<size_t>(std::max(report.counts.nodeCount, 0)),
                                        report.counts.nodeTable.size());
  for (size_t i = 0; i < count; ++i) {
    const NodeStats& record = report.counts.nodeTable[i];
    if (!matchAddressPattern(parsed, record)) continue;
    ++report.patternCount;
    mergeNodeStats(record, report.patternTotals);
  }

  const char* text = label != nullptr ? label : pattern;
  reportField(report, text, std::strlen(text), 16, true);
  report.currentNode = &report.patternTotals;
  tagNodeGraph(report);
  report.patternTotals.line.reset();
  return TagResult::kWritten;
}
