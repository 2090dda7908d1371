// Folding selected events into the run's statistics.
//
// Every count belongs to one of three kinds, and each kind is counted in
// one place; a new count is written once, in the function of its kind (and
// in the struct of its kind):
//
//   kind          counts                                   counted by    merged
//   in log order  dayCount, dayAnchor, pendingAnswer,      countInOrder  carried across each
//                 the BadLine (OrderedCounts, badLine)                   piece's start
//   sums          answerCount, dialCount, busySeconds,     countSums     EventSums +=
//                 onlineSeconds, the seven busy series
//                 (EventSums)
//   per node      the NodeStats of a session's node:       countNode     added in the order of
//                 traffic, ins/outs, elapsed, lastEnd,                   their first sessions,
//                 CRASH marks, NodeLine                                  the first CRASH gap
//                                                                        tested again
//
// recordEvent is the three in a row (the last two share where the event
// lies in the slots of its day). A log
// read in pieces counts each piece apart and merges them (stats/pieces.h).
// The log's readers count each event's day after it (stats/day_counts.h).
#pragma once

#include <cstdint>

#include "log/log_format.h"
#include "run/run_state.h"
#include "stats/counting.h"
#include "stats/event_roles.h"  // countedEvent

// Counts one selected event. `info` is read only for Incoming and Outgoing
// (a null `info` there counts as a session with an all-zero record).
void recordEvent(Counting& counting, uint8_t type, Moment start, uint32_t duration,
                 const SessionInfo* info);

// The day count and the bad-answer chain: must see every selected event,
// in log order.
void countInOrder(Counting& counting, uint8_t type, Moment start);
// The day count of countInOrder alone.
void countDays(OrderedCounts& counts, Moment start);
// Index of the address's record, appended when new; -1 when the address is
// new and the table holds kNodeLimit records.
int32_t findOrAddNode(RunCounts& counts, const NodeAddress& address);

// Index of the address's record by a plain scan of records 0..nodeCount-1,
// or -1; never appends. The reference the index is checked against.
int32_t findNodeLinear(const RunCounts& counts, const NodeAddress& address);

// Darkens the BadLine cell of the moment's slot by one shade.
void markBadAnswer(Counting& counting, Moment answer);
// The BadLine cell of a slot with this many bad answers: one shade darker
// for each up to the full block.
uint8_t badShade(uint64_t answers);
// Adds the bad answers of `other` (counted apart) to the run's.
void addBadAnswers(RunCounts& counts, const RunCounts& other);

// Adds a node's counts from a later piece of the log, counted apart: the
// counters, and the line as if the piece's marks followed the record's.
void addNodeCounts(NodeStats& into, const NodeStats& later);

// True when an incoming session at `start` after the node's last one ended
// at `lastEnd` gets a CRASH mark (crashSeconds not negative).
bool crashGap(const RunSettings& settings, Moment start, Moment lastEnd);
// The CRASH mark of an incoming session at `start` that the merge of a
// piece finds: 'X' in the slot of the node's line, and one in its day.
void markLateCrash(Counting& counting, NodeStats& record, Moment start);

// A hint only: where the compiler has no prefetch, nothing happens.
inline void prefetchMemory(const void* address) {
#if defined(__GNUC__) || defined(__clang__)
  __builtin_prefetch(address);
#else
  (void)address;
#endif
}
// Every cache line of a record (records begin on a line), and of its line.
inline void prefetchRecord(const NodeStats& record) {
  const char* bytes = reinterpret_cast<const char*>(&record);
  for (size_t at = 0; at < sizeof(NodeStats); at += 64) prefetchMemory(bytes + at);
}
inline void prefetchLine(const NodeStats& record) {
  if (!record.line) return;
  const uint8_t* cells = record.line->data();
  for (int at = 0; at < kLineCells; at += 64) prefetchMemory(cells + at);
  prefetchMemory(cells + kLineCells - 1);
}

// Hints to the processor the memory that countNode will touch for these
// sessions (index slots, records, lines), so that a batch of records read
// ahead waits for memory once rather than once per record. Changes nothing.
// Takes at most kPrefetchBatch addresses.
constexpr int kPrefetchBatch = 64;
void prefetchSessions(const RunCounts& counts, const NodeAddress* addresses, int count);
