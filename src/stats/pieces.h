// Reading the log in pieces: the log's bytes as they stand when reading
// starts are cut into ranges, and each range's thread counts it with the
// one-thread path (countPieceRecords) into counts of its own; the
// pieces are then merged in log order into the run, which holds exactly
// what counting every event on one thread gives.
//
// Where a piece begins. A record's start is known only from the record
// before it, but a walk begun at a wrong offset falls into step with the
// log's own walk within some records. Piece k > 0 has a nominal start
// (k/P of the bytes) and walks from there, without counting, to its point:
// the first record start of its walk at or after the nominal start plus
// the prefix (kPrefixBytes). It counts from the point; piece k - 1 counts
// every record that begins before the nominal start plus the prefix, and
// so stops where the log's walk first reaches it. When that is piece k's
// point, the point is confirmed. When not, piece k began off the log's
// walk: it is counted again at the merge, on this thread, from where
// piece k - 1 stopped. A wrong point costs time, never a count.
//
// The merge, piece after piece: sums and day rows add; the nodes of a
// piece take their places in the order of their first sessions, after
// those of the pieces before; what depends on the event before is carried
// across the piece's start: the day count (stats/day_chains.h), the
// pending answer (the piece's first event of the chain breaks it or not),
// and each node's CRASH gap (its first incoming session in the piece is
// tested again against the node's last end before it). A piece that cannot
// be merged exactly is counted again on this thread, on the run: one whose
// nodes, with those before, overflow the node table (the run prints "Too
// many nodes..." at every refused lookup, as ever), and one whose first
// CRASH test marked a session that the node's last end before it does not.
//
// What the threads share: the log's descriptor, read with pread only; each
// Piece is its thread's alone from its start (pthread_create orders the
// preparation before it) to its join (which orders its counts before the
// merge); a merged piece is handed whole to a thread that frees it, joined
// before readInPieces returns; the run is only this thread's.
#pragma once

#include <cstdint>

#include "log/read_plan.h"
#include "log/record_reader.h"
#include "stats/counting.h"

// Counts the records of the open log `fd` that lie wholly before `size`
// into the run, whose counts are still empty, in `pieces` pieces (2 or
// more) with `tuning`'s prefix and buffer. Returns where the first record
// not counted begins (one not whole before `size`, or at `size`), with
// `failed` set when a read failed (the records before it are counted, as
// counting alone counts them).
RangeEnd readInPieces(Counting& run, int fd, uint64_t size, int pieces, const ReadTuning& tuning);
