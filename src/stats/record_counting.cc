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
void prefetchAhead(const RunCounts& counts, const uint8_t* p, const uint8_t* limit) {
  NodeAddress addresses[kPrefetchBatch];
  int count = 0;
  int records = 0;
  walkRecords(p, limit, [&](const LogRecord& record, const uint8_t*) {
    if (isSession(record.type)) addresses[count] = addressOfKey(record.key);
    count += isSession(record.type);
    return ++records < kPrefetchBatch;
  });
  prefetchSessions(counts, addresses, count);
}

// kDays: the run counts the days, and the event's day follows its count;
// the loop of a run without them holds no trace of them. kNotes: a piece
// notes what its merge needs.
template <bool kDays, bool kNotes>
inline void countRecord(Counting& counting, PieceNotes* notes, const LogRecord& record,
                        uint64_t offset) {
  Moment start = record.start;
  uint32_t duration = record.duration;
  if (!selection::selectEventInline(counting.settings, counting.clock, start, duration)) return;
  if constexpr (kNotes) {
    noteDayMark(notes->days, start, offset);
    if (notes->firstCounted < 0 && countedEvent(record.type)) notes->firstCounted = record.type;
  }
  if (isSession(record.type)) {
    SessionInfo info = decodeSession(record.payload);
    info.duration = duration;  // the clipped one
    recordEvent(counting, record.type, start, duration, &info);
    if constexpr (kDays) addDayEvent(counting.counts.days, record.type, start, duration, &info);
  } else {
    recordEvent(counting, record.type, start, duration, nullptr);
    if constexpr (kDays) addDayEvent(counting.counts.days, record.type, start, duration, nullptr);
  }
}

template <bool kDays, bool kNotes>
#if defined(__GNUC__)
[[gnu::noinline]] __attribute__((flatten))
#endif
const uint8_t*
countRecordsIn(Counting& counting, PieceNotes* notes, const uint8_t* p, const uint8_t* limit,
               const uint8_t* stop, uint64_t offset) {
  // The file offset of a record at `at` (read only with kNotes).
  const uint8_t* const base = p;
  if (counting.counts.nodeCount < kPrefetchFromNodes) {
    return walkRecordsBefore(p, limit, stop, [&](const LogRecord& record, const uint8_t* at) {
      countRecord<kDays, kNotes>(counting, notes, record,
                                 offset + static_cast<uint64_t>(at - base));
      return true;
    });
  }
  for (;;) {
    // In batches, each prefetched first.
    prefetchAhead(counting.counts, p, limit);
    int left = kPrefetchBatch;
    p = walkRecordsBefore(p, limit, stop, [&](const LogRecord& record, const uint8_t* at) {
      countRecord<kDays, kNotes>(counting, notes, record,
                                 offset + static_cast<uint64_t>(at - base));
      return --left > 0;
    });
    if (left > 0) return p;  // the walk met the end of the whole records or `stop`
  }
}

}  // namespace

const uint8_t* countRecords(Counting& counting, const uint8_t* p, const uint8_t* limit,
                            const uint8_t* stop) {
  return countingDays(counting.counts.days)
             ? countRecordsIn<true, false>(counting, nullptr, p, limit, stop, 0)
             : countRecordsIn<false, false>(counting, nullptr, p, limit, stop, 0);
}

const uint8_t* countPieceRecords(Counting& counting, PieceNotes& notes, const uint8_t* p,
                                 const uint8_t* limit, const uint8_t* stop, uint64_t offset) {
  return countingDays(counting.counts.days)
             ? countRecordsIn<true, true>(counting, &notes, p, limit, stop, offset)
             : countRecordsIn<false, true>(counting, &notes, p, limit, stop, offset);
}
