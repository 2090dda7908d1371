#include "stats/record_counting.h"

#include <algorithm>
#include <limits>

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
// notes what its merge needs. True when the event lies in the period.
template <bool kDays, bool kNotes>
inline bool countRecord(Counting& counting, PieceNotes* notes, const LogRecord& record,
                        uint64_t offset) {
  Moment start = record.start;
  uint32_t duration = record.duration;
  if (!selection::selectEventInline(counting.settings, counting.clock, start, duration))
    return false;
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
  return true;
}

// What a walk from `p` to `rest` counted, onto `seen`: the earliest and
// the latest start of its records and how many of its events lay in the
// period, which the walk kept.
void noteSeen(RecordsSeen& seen, const uint8_t* p, const uint8_t* rest, Moment earliest,
              Moment latest, uint64_t inPeriod) {
  if (rest == p) return;
  addSeen(seen, RecordsSeen{true, earliest, latest, inPeriod});
}

template <bool kDays, bool kNotes>
#if defined(__GNUC__)
[[gnu::noinline]] __attribute__((flatten))
#endif
const uint8_t*
countRecordsIn(Counting& counting, PieceNotes* notes, const uint8_t* p, const uint8_t* limit,
               const uint8_t* stop, uint64_t offset) {
  // Where the walk begins: the first record counted, and the base of the
  // file offset of a record at `at` (read only with kNotes). The walk keeps
  // the earliest and the latest start and the count of events in the
  // period in registers.
  const uint8_t* const base = p;
  Moment earliest = std::numeric_limits<Moment>::max();
  Moment latest = 0;
  uint64_t inPeriod = 0;
  if (counting.counts.nodeCount < kPrefetchFromNodes) {
    const uint8_t* rest =
        walkRecordsBefore(p, limit, stop, [&](const LogRecord& record, const uint8_t* at) {
          earliest = std::min(earliest, record.start);
          latest = std::max(latest, record.start);
          inPeriod += countRecord<kDays, kNotes>(counting, notes, record,
                                                 offset + static_cast<uint64_t>(at - base));
          return true;
        });
    noteSeen(counting.seen, base, rest, earliest, latest, inPeriod);
    return rest;
  }
  for (;;) {
    // In batches, each prefetched first.
    prefetchAhead(counting.counts, p, limit);
    int left = kPrefetchBatch;
    p = walkRecordsBefore(p, limit, stop, [&](const LogRecord& record, const uint8_t* at) {
      earliest = std::min(earliest, record.start);
      latest = std::max(latest, record.start);
      inPeriod += countRecord<kDays, kNotes>(counting, notes, record,
                                             offset + static_cast<uint64_t>(at - base));
      return --left > 0;
    });
    if (left > 0) {  // the walk met the end of the whole records or `stop`
      noteSeen(counting.seen, base, p, earliest, latest, inPeriod);
      return p;
    }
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
