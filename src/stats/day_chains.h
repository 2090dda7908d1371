// The day count of a piece of the log for every anchor it may begin with.
//
// The day count is a chain: an event opens a day when it starts more than
// 86400 seconds after the anchor, the start of the event that opened the
// day before, and becomes the anchor. A piece of the log counted apart
// begins its chain at its own first event; the chain that counting the
// whole log runs through the piece begins at the anchor that the pieces
// before leave, known only once they are merged. Both chains have the
// same future once they open a day at the same event, but at a steady
// rate of events they may never do.
//
// So the piece follows every chain its merge may need at once. Where the
// piece's starts do not decrease and an anchor A lies at or before its
// first start (and within 2^31 seconds of its last, so that the signed
// differences of the rule are the plain ones), the first event that opens
// a day after A is the first whose start is more than A + 86400: an event
// of the piece's first day, or the first after it. Each distinct start of
// that head begins a chain ("a birth"); the live chains, ordered by their
// anchors, open their next day from the front of a queue; chains that
// reach the same anchor go on as one (a union-find over the births, each
// birth's count held as an offset to the one it joined). Memory: a birth
// and at most one live chain per distinct start of the head, at most
// 86,402 of each. Work: a few compares an event.
//
// A piece whose starts decrease stops following the chains; its merge
// then walks the piece's records once more for the day count alone
// (stats/pieces.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "time/local_time.h"

struct DayChains {
  bool following = true;  // the starts have not decreased so far
  bool any = false;       // an event has been seen
  Moment first = 0, last = 0;
  bool headOpen = true;   // births are still taken
  std::vector<Moment> births;    // the distinct starts of the head, ascending
  std::vector<int32_t> parent;   // per birth: the birth it joined, itself at a root
  std::vector<int32_t> offset;   // per birth: its count less its parent's
  struct Live {
    Moment anchor;
    int32_t root;    // the birth at the root of the chain's births
    uint32_t count;  // days the root's chain has opened
  };
  // The live chains, ordered by anchor: a ring of a power of two entries,
  // `liveCount` of them from `liveHead` on.
  std::vector<Live> live;
  size_t liveHead = 0, liveCount = 0;
};

// Notes the clipped start of the next selected event of the piece.
void followDayChains(DayChains& chains, Moment start);

// The days the piece opens and the anchor it leaves when it begins at
// `anchor` after at least one day was opened; false when the chains were
// not followed that far (the piece's starts decreased, lie before
// `anchor` or too far after it).
bool dayChainFrom(const DayChains& chains, Moment anchor, uint32_t* days, Moment* last);
