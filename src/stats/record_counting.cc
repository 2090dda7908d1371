#include "stats/record_counting.h"

#include "log/record.h"
#include "log/selection.h"
#include "stats/accumulate.h"
#include "stats/day_counts.h"

namespace {

// The walk prefetches the node memory of a batch of sessions once the run
// has seen this many nodes (the count so far decides, batch by batch).
// Below it the nodes' records, lines and index (about 350 bytes a node)
// stay in the processor's caches or so near that the pass costs more than
// it saves (the measurements: docs/performance.md).
constexpr int32_t kPrefetchFromNodes = 12000;

// Hints the node memory of the sessions among the next kPrefetchBatch whole
// records from `p`, so that their memory arrives together.
void prefetchAhead(const RunState& run, const uint8_t* p, const uint8_t* limit) {
  NodeAddress addresses[kPrefetchBatch];
  int count = 0;
  int records = 0;
  walkRecords(p, limit, [&](const LogRecord& record, const uint8_t*) {
    if (isSession(record.type)) addresses[count] = addressOfKey(record.key);
    count += isSession(record.type);
    return ++records < kPrefetchBatch;
  });
  prefetchSessions(run, addresses, count);
}

// kDays: the run counts the days, and the event's day follows its count;
// the loop of a run without them holds no trace of them. kNotes: a piece
// notes what its merge needs.
template <bool kDays, bool kNotes>
inline void countRecord(RunState& run, PieceNotes* notes, const LogRecord& record,
                        uint64_t offset) {
  Moment start = record.start;
  uint32_t duration = record.duration;
  if (!selection::selectEventInline(run, start, duration)) return;
  if constexpr (kNotes) {
    noteDayMark(notes->days, start, offset);
    if (notes->firstCounted < 0 && countedEvent(record.type)) notes->firstCounted = record.type;
  }
  if (isSession(record.type)) {
    SessionInfo info = decodeSession(record.payload);
    info.duration = duration;  // the clipped one
    recordEvent(run, record.type, start, duration, &info);
    if constexpr (kDays) addDayEvent(run.days, record.type, start, duration, &info);
  } else {
    recordEvent(run, record.type, start, duration, nullptr);
    if constexpr (kDays) addDayEvent(run.days, record.type, start, duration, nullptr);
  }
}

template <bool kDays, bool kNotes>
#if defined(__GNUC__)
[[gnu::noinline]] __attribute__((flatten))
#endif
const uint8_t* countRecordsIn(RunState& run, PieceNotes* notes, const uint8_t* p,
                              const uint8_t* limit, const uint8_t* stop, uint64_t offset) {
  // The file offset of a record at `at` (read only with kNotes).
  const uint8_t* const base = p;
  if (run.nodeCount < kPrefetchFromNodes) {
    return walkRecordsBefore(p, limit, stop, [&](const LogRecord& record, const uint8_t* at) {
      countRecord<kDays, kNotes>(run, notes, record, offset + static_cast<uint64_t>(at - base));
      return true;
    });
  }
  for (;;) {
    // In batches, each prefetched first.
    prefetchAhead(run, p, limit);
    int left = kPrefetchBatch;
    p = walkRecordsBefore(p, limit, stop, [&](const LogRecord& record, const uint8_t* at) {
      countRecord<kDays, kNotes>(run, notes, record, offset + static_cast<uint64_t>(at - base));
      return --left > 0;
    });
    if (left > 0) return p;  // the walk met the end of the whole records or `stop`
  }
}

}  // namespace

const uint8_t* countRecords(RunState& run, const uint8_t* p, const uint8_t* limit,
                            const uint8_t* stop) {
  return countingDays(run.days) ? countRecordsIn<true, false>(run, nullptr, p, limit, stop, 0)
                                : countRecordsIn<false, false>(run, nullptr, p, limit, stop, 0);
}

const uint8_t* countPieceRecords(RunState& run, PieceNotes& notes, const uint8_t* p,
                                 const uint8_t* limit, const uint8_t* stop, uint64_t offset) {
  return countingDays(run.days)
             ? countRecordsIn<true, true>(run, &notes, p, limit, stop, offset)
             : countRecordsIn<false, true>(run, &notes, p, limit, stop, offset);
}
