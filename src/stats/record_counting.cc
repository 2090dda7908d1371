#include "stats/record_counting.h"

#include "log/record.h"
#include "log/selection.h"
#include "stats/accumulate.h"
#include "stats/day_counts.h"
#include "stats/node_shares.h"

namespace {

// The one-thread walk prefetches the node memory of a batch of sessions
// once the run has seen this many nodes (the count so far decides, batch by
// batch). Below it the nodes' records, lines and index (about 350 bytes a
// node) stay in the processor's caches or so near that the pass, some 60
// instructions a record, costs more than it saves. Measured with one
// thread on 10^7 records (15 processors, a machine shared with other work,
// processor time, medians of 9 to 11 interleaved runs, without the pass
// against with it): 0.77 with 2,000 nodes, 0.83 with 4,000, 0.96 with
// 8,000, 1.00 with 12,000 and 1.39 to 1.52 with 16,000. (On a quiet
// machine, whose shared cache then holds all 16,000 nodes, the pass cost
// 7 to 14% there too: it pays where the caches are small or shared.)
constexpr int32_t kPrefetchFromNodes = 12000;

bool isSession(uint8_t type) { return type == event::Incoming || type == event::Outgoing; }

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
// the loop of a run without them holds no trace of them.
template <bool kDays>
inline void countRecord(RunState& run, const LogRecord& record) {
  Moment start = record.start;
  uint32_t duration = record.duration;
  if (!selection::selectEventInline(run, start, duration)) return;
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

template <bool kDays>
#if defined(__GNUC__)
[[gnu::noinline]] __attribute__((flatten))
#endif
const uint8_t* countRecordsIn(RunState& run, const uint8_t* p, const uint8_t* limit) {
  if (run.nodeCount < kPrefetchFromNodes) {
    return walkRecords(p, limit, [&](const LogRecord& record, const uint8_t*) {
      countRecord<kDays>(run, record);
      return true;
    });
  }
  for (;;) {
    // In batches, each prefetched first.
    prefetchAhead(run, p, limit);
    int left = kPrefetchBatch;
    p = walkRecords(p, limit, [&](const LogRecord& record, const uint8_t*) {
      countRecord<kDays>(run, record);
      return --left > 0;
    });
    if (left > 0) return p;  // the walk met the end of the whole records
  }
}

}  // namespace

const uint8_t* countRecords(RunState& run, const uint8_t* p, const uint8_t* limit) {
  return countingDays(run.days) ? countRecordsIn<true>(run, p, limit)
                                : countRecordsIn<false>(run, p, limit);
}

void planTurns(ShareLists& lists, const uint32_t* listed) {
  int longest = 0;
  bool even = true;
  for (int share = 1; share < lists.shares; ++share) {
    if (listed[share] != listed[longest]) even = false;
    if (listed[share] > listed[longest]) longest = share;
  }
  lists.turnCount = 0;
  for (int share = 0; share < lists.shares; ++share) {
    if (even || share != longest) lists.turns[lists.turnCount++] = share;
  }
  lists.turn = 0;
}

#if defined(__GNUC__)
__attribute__((flatten))
#endif
const uint8_t* listRecords(RunState& run, ShareLists& lists, const uint8_t* base,
                           const uint8_t* p, const uint8_t* limit) {
  ShareLists local = lists;  // in registers through the block
  p = walkRecords(p, limit, [&](const LogRecord& record, const uint8_t* at) {
    Moment start = record.start;
    uint32_t duration = record.duration;
    if (!selection::selectEventInline(run, start, duration)) return true;
    countInOrder(run, record.type, start);
    int share;
    bool refused = false;
    if (isSession(record.type)) {
      share = shareOf(record.key, local.shares);
      refused = countingDays(run.days) && !admitDayNode(run.days, record.key);
    } else if (record.type == event::Mark || record.type == event::ByteMark) {
      return true;
    } else {
      share = local.turns[local.turn];
      local.turn = local.turn + 1 == local.turnCount ? 0 : local.turn + 1;
    }
    *local.next[share]++ =
        listEntry(static_cast<uint32_t>(at - base), record.type, start, duration, refused);
    return true;
  });
  lists = local;
  return p;
}
