/*
 * Draws report graphs as rows of code page 437 characters, sent out through reportWrite.
 * graphColumns fixes the width of a row and columnSlot maps a column to its slot of the day, so
 * scale, hour labels and bars line up. Node, bad and total graphs share drawSlotLine, which takes
 * one character per slot; the busy graph builds its bars from percentages instead. tagTotalGraph
 * first merges the matching nodes into patternTotals, then points currentNode there and draws
 * through tagNodeGraph.
 */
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

int slotsPerHour(const RunState& run) { return run.timeGrid.slotsPerHour; }

}  // namespace

int graphColumns(const RunState& run) {
  const int perHour = slotsPerHour(run);
  // The hour labels need at least two columns an hour for their two characters.
  if (perHour < 2 || perHour > 6 || run.timeGrid.gridHours < 1) return 0;
  // Formed in 64 bits, then capped: 24 hours of 6 slots are 144 columns, of which the first 58 are
  // shown.
  const int64_t columns = int64_t{run.timeGrid.gridHours} * perHour;
  return columns > kMaxGraphColumns ? kMaxGraphColumns : static_cast<int>(columns);
}

int columnSlot(const RunState& run, int column) {
  const int perHour = slotsPerHour(run);
  if (perHour < 1) return 0;
  const int startHour = run.workWindow.start.hour % 24;
  // Starting at 22:00 with 2 slots an hour, column 5 gives (5 + 44) % 48 = 1, the slot from 00:30.
  return (column + startHour * perHour) % (24 * perHour);
}

bool isHourColumn(const RunState& run, int column) {
  const int perHour = slotsPerHour(run);
  // Column 0 begins a full hour, since columnSlot ignores the start's minutes, so the column
  // number alone decides.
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
      // Copies up to midnight, then goes on from slot 0. From 20:00 with 6 slots an hour, 58
      // columns take slots 120 to 143 first, then 0 to 33.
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
      // The label before has filled this column with its second character, so only the flag is
      // cleared.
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
  // Only a string of exactly seven bytes is accepted, because both the bars and the legend index
  // it by series.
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
    constexpr int kHeadRoom = 32;
    char row[kHeadRoom + kMaxGraphColumns];
    const int legend = kHeadCharacter[r];
    // Heads without %c ignore the extra argument. The returned length is where the cells begin.
    const int headLength =
        std::snprintf(row, kHeadRoom, kBusyHeads[r],
                      legend < 0 ? ' ' : static_cast<unsigned char>(chars[legend]));

    // Rows stand for 96, 87 and so on down to 6 percent. With running sums of 40 and 60, row 5
    // (51) shows the second series and row 7 (33) the first.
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
  // Parsed before anything is reset, so a bad pattern leaves the earlier totals as they were.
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

  // A negative nodeCount would turn into a huge size_t, so it is raised to 0 before the cast.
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
  // currentNode stays on the totals, so a tagNodeGraph right after this finds no line and draws
  // hour ticks only.
  run.patternTotals.line.reset();
  return 0;
}
