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

int slotsPerHour(const RunState& run) { return run.timeGrid.slotsPerHour; }

}  // namespace

int graphColumns(const RunState& run) {
  const int perHour = slotsPerHour(run);
  if (perHour < 2 || perHour > 6 || run.timeGrid.gridHours < 1) return 0;
  const int64_t columns = int64_t{run.timeGrid.gridHours} * perHour;
  return columns > kMaxGraphColumns ? kMaxGraphColumns : static_cast<int>(columns);
}

int columnSlot(const RunState& run, int column) {
  const int perHour = slotsPerHour(run);
  if (perHour < 1) return 0;
  const int startHour = run.workWindow.start.hour % 24;
  return (column + startHour * perHour) % (24 * perHour);
}

bool isHourColumn(const RunState& run, int column) {
  const int perHour = slotsPerHour(run);
  return perHour > 0 && column % perHour == 0;
}

void drawSlotLine(RunState& run, const LineCells* line) {
  char row[kMaxGraphColumns];
  const int columns = graphColumns(run);
  if (columns > 0) {
    // The slots from the first column's on, wrapping past midnight as
    // columnSlot does; then a tick in each blank hour column.
    const int perHour = slotsPerHour(run);
    const int daySlots = 24 * perHour;
    int slot = columnSlot(run, 0);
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
  reportWrite(run, row, static_cast<size_t>(columns));
}

void tagScale(RunState& run) {
  char row[kMaxGraphColumns];
  const int columns = graphColumns(run);
  for (int i = 0; i < columns; ++i) row[i] = isHourColumn(run, i) ? kCross : kRule;
  reportWrite(run, row, columns);
}

void tagTimeLine(RunState& run) {
  // A label's second character stands in the column after its hour column,
  // which is never an hour column itself: the row keeps the graph width.
  char row[kMaxGraphColumns + 2];
  const int columns = graphColumns(run);
  int length = 0;
  bool labelled = false;
  for (int i = 0; i < columns; ++i) {
    if (isHourColumn(run, i)) {
      // Hours are 0..23: two characters, the second a blank for one digit.
      const int hour = (columnSlot(run, i) / slotsPerHour(run)) % 24;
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
  reportWrite(run, row, length);
}

void tagLine(RunState& run) {
  char row[kMaxGraphColumns];
  const int columns = graphColumns(run);
  std::memset(row, kRule, sizeof row);
  reportWrite(run, row, columns);
}

void tagBusyGraph(RunState& run, const char* characters, const char* caption) {
  const char* chars =
      characters != nullptr && std::strlen(characters) == kBusyKinds ? characters
                                                                    : kDefaultBusyChars;
  const int columns = graphColumns(run);

  // Running sums in stacking order per column; int64 so that large
  // percentages cannot overflow.
  int64_t stacked[kMaxGraphColumns][kBusyKinds];
  for (int i = 0; i < columns; ++i) {
    const int slot = columnSlot(run, i);
    int64_t sum = 0;
    for (int k = 0; k < kBusyKinds; ++k) {
      sum += run.busyPercent[kBusyStackOrder[k]][slot];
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
    reportWrite(run, row, headLength + columns);
    if (r == kCaptionRow && caption != nullptr) reportWrite(run, caption, std::strlen(caption));
    if (r < kBusyRows - 1) reportWrite(run, "\n", 1);
  }
}

void tagNodeGraph(RunState& run) {
  drawSlotLine(run, run.currentNode != nullptr ? run.currentNode->line.get() : nullptr);
}

void tagBadGraph(RunState& run) { drawSlotLine(run, run.badLine.get()); }

int tagTotalGraph(RunState& run, const char* pattern, const char* label) {
  AddressPattern parsed;
  if (!parseAddressPattern(pattern, &parsed)) {
    printInvalidAddress(pattern);
    return -1;
  }

  run.patternCount = 0;
  run.patternTotals = NodeStats{};
  // Without memory for the line the counters are still summed and the
  // line draws empty.
  run.patternTotals.line.reset(new (std::nothrow) LineCells);
  if (run.patternTotals.line) run.patternTotals.line->fill(kBlank);

  const size_t count = std::min<size_t>(static_cast<size_t>(std::max(run.nodeCount, 0)),
                                        run.nodeTable.size());
  for (size_t i = 0; i < count; ++i) {
    const NodeStats& record = run.nodeTable[i];
    if (!matchAddressPattern(parsed, record)) continue;
    ++run.patternCount;
    mergeNodeStats(record, run.patternTotals);
  }

  const char* text = label != nullptr ? label : pattern;
  reportField(run, text, std::strlen(text), 16, true);
  run.currentNode = &run.patternTotals;
  tagNodeGraph(run);
  run.patternTotals.line.reset();
  return 0;
}
