#include "report/graphs.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>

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

// Row heads, 16 columns once "%c" holds the row's graph character.
constexpr const char* kBusyHeads[kBusyRows] = {
    " \xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xB4",
    "  Legend:      \xB3",
    " \xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xB4",
    " %c External    \xB3",
    " %c Terminal    \xB3",
    " %c BBS         \xC3",
    " %c Answer      \xB3",
    " %c Dial        \xB3",
    " %c Incoming    \xB3",
    " %c Outgoing    \xB3",
    " \xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xB4",
};
// Graph character of each head row 3..9; the others show none.
constexpr int kHeadCharacter[kBusyRows] = {-1, -1, -1, 0, 1, 2, 3, 4, 5, 6, -1};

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
  reportWrite(report, row, columns);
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
  reportWrite(report, row, length);
}

void tagLine(ReportContext& report) {
  char row[kMaxGraphColumns];
  const int columns = graphColumns(report.settings);
  std::memset(row, kRule, sizeof row);
  reportWrite(report, row, columns);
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
      sum += report.counts.busyPercent[kBusyStackOrder[k]][slot];
      stacked[i][k] = sum;
    }
  }

  for (int r = 0; r < kBusyRows; ++r) {
    constexpr int kHeadRoom = 32;
    char row[kHeadRoom + kMaxGraphColumns];
    const int legend = kHeadCharacter[r];
    const int headLength =
        std::snprintf(row, kHeadRoom, kBusyHeads[r],
                      legend < 0 ? ' ' : static_cast<unsigned char>(chars[legend]));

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
    reportWrite(report, row, headLength + columns);
    if (r == kCaptionRow && caption != nullptr) reportWrite(report, caption, std::strlen(caption));
    if (r < kBusyRows - 1) reportWrite(report, "\n", 1);
  }
}

void tagNodeGraph(ReportContext& report) {
  drawSlotLine(report, report.currentNode != nullptr ? report.currentNode->line.get() : nullptr);
}

void tagBadGraph(ReportContext& report) { drawSlotLine(report, report.counts.badLine.get()); }

int tagTotalGraph(ReportContext& report, const char* pattern, const char* label) {
  AddressPattern parsed;
  if (!parseAddressPattern(pattern, &parsed)) {
    printInvalidAddress(report.messages, pattern);
    return -1;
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
  return 0;
}
