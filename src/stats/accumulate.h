// Folding selected events into the run's statistics.
#pragma once

#include <cstdint>

#include "app/run_state.h"
#include "log/log_format.h"

// Counts one selected event. `info` is read only for Incoming and Outgoing
// (a null `info` there counts as a session with an all-zero record).
void recordEvent(RunState& run, uint8_t type, Moment start, uint32_t duration,
                 const SessionInfo* info);

// The two halves of recordEvent, for counting on several threads. The
// first counts what depends on the order of all events: the day count and
// the bad-answer chain, and the busy time of the counted types that book to
// no series. The rest only adds up and may be counted anywhere: a session
// by recordEvent (its node, its series, its busy and online time; the rest
// of what recordEvent counts is left to the first half), any other type by
// countUnorderedEvent (its series and its answer, dial and busy sums).
//
// The counts of countStationEvent are held apart from the run while a loop
// counts many events, so that they stay in registers.
struct StationCounts {
  int32_t busySeconds = 0;
  Moment pendingAnswer = 0, dayAnchor = 0;
  int32_t dayCount = 0;
};
StationCounts takeStationCounts(const RunState& run);
void putStationCounts(RunState& run, const StationCounts& counts);
void countStationEvent(RunState& run, StationCounts& counts, uint8_t type, Moment start,
                       uint32_t duration);
// countStationEvent in two halves, for threads that take the events apart
// (countOnStations): the busy seconds it adds, which any thread may sum, and
// the day count and bad-answer chain, which follow the order of all events.
uint32_t stationBusySeconds(uint8_t type, uint32_t duration);
void countStationOrder(RunState& run, StationCounts& counts, uint8_t type, Moment start);
void countUnorderedEvent(RunState& run, uint8_t type, Moment start, uint32_t duration);

// Clears everything the events have counted: the global counters, the
// day count, the bad-answer chain, the series and the BadLine. The node
// table must hold no record.
void clearCounts(RunState& run);

// Index of the address's record, appended when new; -1 when the address is
// new and the table holds kNodeLimit records.
int32_t findOrAddNode(RunState& run, const NodeAddress& address);

// Index of the address's record by a plain scan of records 0..nodeCount-1,
// or -1; never appends. The reference the index is checked against.
int32_t findNodeLinear(const RunState& run, const NodeAddress& address);

// Darkens the BadLine cell of the moment's slot by one shade.
void markBadAnswer(RunState& run, Moment answer);

// Hints to the processor the memory that recordEvent will touch for these
// sessions (index slots, records, lines), so that a batch of records read
// ahead waits for memory once rather than once per record. Changes nothing.
// Takes at most kPrefetchBatch addresses.
constexpr int kPrefetchBatch = 64;
void prefetchSessions(const RunState& run, const NodeAddress* addresses, int count);
