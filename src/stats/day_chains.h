// The day count of a piece of the log, carried on from the anchor that the
// pieces before it leave.
//
// The day count is a chain: an event opens a day when it starts more than
// 86400 seconds after the anchor, the start of the event that opened the
// day before, and becomes the anchor. A piece of the log counted apart
// begins its chain at its own first event; the chain that counting the
// whole log runs through the piece begins at the anchor of the pieces
// before, known only once they are merged, and at a steady rate of events
// the two may never meet.
//
// Where the piece's clipped starts never decrease, the event that opens
// the next day after an anchor A is the first whose start lies more than
// A + 86400: so the chain through the piece takes one step a day, each a
// search for the first start beyond a moment. The piece notes, while it
// counts, the start and file offset of every kMarkEvery-th selected event
// (DayMarks); a step looks up the last mark at or before the moment and
// walks the records from there, fewer than kMarkEvery selected events.
// Memory: 16 bytes per kMarkEvery events; work while counting: two
// compares an event.
//
// A piece whose starts decrease is not searched: its merge walks all its
// records once more for the day count alone (stats/pieces.h).
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "time/local_time.h"

constexpr uint32_t kMarkEvery = 256;

struct DayMarks {
  bool increasing = true;  // no start so far lies before the one before it
  Moment first = 0, last = 0;
  uint64_t events = 0;     // selected events noted
  struct Mark {
    Moment start;
    uint64_t offset;  // of the event's record in the file
  };
  std::vector<Mark> marks;  // events 0, kMarkEvery, 2 * kMarkEvery, ...
};

// Notes the next selected event of the piece: its clipped start and the
// offset of its record.
inline void noteDayMark(DayMarks& days, Moment start, uint64_t offset) {
  if (days.events % kMarkEvery == 0) days.marks.push_back({start, offset});
  if (days.events != 0 && start < days.last) days.increasing = false;
  if (days.events == 0) days.first = start;
  days.last = start;
  ++days.events;
}

// The days the piece opens and the anchor it leaves when it begins at
// `anchor` after at least one day was opened: `firstAfter(offset, moment,
// &start)` finds the first selected start beyond `moment` among the
// piece's events from the record at `offset` on (true when there is one;
// false on a read error too, with `failed` set). False when the marks do
// not serve (the starts decrease, lie before `anchor` or more than 2^31
// seconds after it) or a walk failed.
template <typename FirstAfter>
bool dayChainFrom(const DayMarks& days, Moment anchor, uint32_t* opened, Moment* last,
                  FirstAfter firstAfter) {
  *opened = 0;
  *last = anchor;
  if (days.events == 0) return true;  // no event: the chain passes through
  if (!days.increasing || anchor > days.first ||
      uint64_t{days.last} - anchor >= (uint64_t{1} << 31)) {
    return false;
  }
  // Within 2^31 seconds of each other the rule's signed differences are
  // the plain ones.
  for (;;) {
    const uint64_t dayAfter = uint64_t{*last} + kDaySeconds;
    if (days.last <= dayAfter) return true;  // no start lies beyond it
    // The last mark at or before the moment (the first event's when all
    // lie beyond it: the walk then finds the first event itself).
    auto mark = std::upper_bound(days.marks.begin(), days.marks.end(), dayAfter,
                                 [](uint64_t t, const DayMarks::Mark& m) { return t < m.start; });
    if (mark != days.marks.begin()) --mark;
    Moment start = 0;
    bool failed = false;
    if (!firstAfter(mark->offset, static_cast<Moment>(dayAfter), &start, &failed)) {
      return !failed;  // beyond the last start: none left (not reached: days.last is beyond)
    }
    *opened += 1;
    *last = start;
  }
}
