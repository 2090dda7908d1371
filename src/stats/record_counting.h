// Counting the whole records of a buffer: each record from `p` whose first
// byte lies before `stop` is selected and clipped once, in log order, and
// counted (recordEvent). The reading on one thread and every piece of a log
// read in pieces count through here.
#pragma once

#include <cstdint>

#include "stats/counting.h"
#include "stats/day_chains.h"

// What a piece of the log notes beyond its counts, for its merge: where
// its selected events lie (for the day count), and the type of its first
// event that takes part in the bad-answer chain (-1: none yet).
struct PieceNotes {
  DayMarks days;
  int16_t firstCounted = -1;
};

// Selects and counts every whole record from `p` on that begins before
// `stop` (at most `limit`); returns where the first record it did not
// count begins.
const uint8_t* countRecords(Counting& counting, const uint8_t* p, const uint8_t* limit,
                            const uint8_t* stop);

// countRecords for a piece, with its notes; `p` is the file's byte `offset`.
const uint8_t* countPieceRecords(Counting& counting, PieceNotes& notes, const uint8_t* p,
                                 const uint8_t* limit, const uint8_t* stop, uint64_t offset);
