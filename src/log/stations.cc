#include "log/stations.h"

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <new>

#include "log/listing.h"
#include "log/selection.h"
#include "stats/accumulate.h"

namespace {

// The guessed start lies up to this many bytes into a block, at most half
// of it (walks from a wrong offset met the true records within 4 KiB in
// the logs tried); a block shorter than kGuessFromBytes is done from its
// true start alone.
constexpr size_t kGuessBytes = 4096;
constexpr size_t kGuessFromBytes = 256;

// Records from a block's true first record to its guessed start, or a
// record past it: no more than this many.
constexpr size_t kMaxLeadRecords =
    (kBlockHeadroom + kGuessBytes + 2 * kLongestRecord) / kHeaderSize + 2;

// The selected events of a stretch of records, in log order, for
// countStationOrder, with their busy seconds and their lists.
struct Notes {
  Moment* starts = nullptr;
  uint8_t* types = nullptr;
  size_t count = 0;
  uint32_t busy = 0;
  ShareLists lists;
};

struct Stations {
  RunState* run = nullptr;
  BlockRing* ring = nullptr;
  size_t blockSize = 0;
  // The stations at work, set once all threads are started (0 until then):
  // a thread whose index is not below it leaves at once.
  std::atomic<int> stations{0};
  // Where the block of the last turn taken stopped; written in its turn.
  uint64_t lastBlock = 0;
  const uint8_t* lastFrame = nullptr;
  size_t lastPos = 0;
  size_t lastEnd = 0;
};

struct Station {
  Stations* shared = nullptr;
  int index = 0;  // its blocks: those whose number leaves this rest
  RunState own;   // the selection's own state (the day cache of its clock)
  std::unique_ptr<Moment[]> starts;  // for `main`
  std::unique_ptr<uint8_t[]> types;
  Moment leadStarts[kMaxLeadRecords];
  uint8_t leadTypes[kMaxLeadRecords];
  uint32_t leadLists[kMaxNodeReaders][kMaxLeadRecords];
  Notes main;  // from the guessed start (or the true one) to the block's end
  Notes lead;  // from the true start to the guessed one
};

template <bool kWhole>
inline size_t noteRecord(RunState& own, Notes& notes, const uint8_t* header) {
  const uint8_t type = header[4];
  Moment start = readU32(header);
  uint32_t duration = recordDuration<kWhole>(header, type);
  if (selection::selectEventInline(own, start, duration)) {
    notes.starts[notes.count] = start;
    notes.types[notes.count] = type;
    ++notes.count;
    notes.busy += stationBusySeconds(type, duration);
    if constexpr (kWhole) {
      notes.lists.addWhole(type, header);
    } else {
      notes.lists.add(type, header);
    }
  }
  return kHeaderSize + payloadSize(type);
}

// Notes the records from offset `pos` of `frame` that lie wholly before
// `end` and begin before `stop`. Returns the offset after the last.
#if defined(__GNUC__)
__attribute__((flatten))
#endif
size_t noteRecords(RunState& own, Notes& notes, const uint8_t* frame, size_t pos, size_t end,
                   size_t stop) {
  size_t whole = end >= kLongestRecord ? end - kLongestRecord + 1 : 0;
  if (whole > stop) whole = stop;
  Notes local = notes;
  while (pos < whole) pos += noteRecord<true>(own, local, frame + pos);
  while (pos < stop && end - pos >= kHeaderSize) {
    if (end - pos < kHeaderSize + payloadSize(frame[pos + 4])) break;
    pos += noteRecord<false>(own, local, frame + pos);
  }
  notes = local;
  return pos;
}

void clearNotes(Notes& notes) {
  notes.count = 0;
  notes.busy = 0;
  notes.lists.turn = 0;
  for (int share = 0; share < notes.lists.shares; ++share) notes.lists.counts[share] = 0;
}

// Block n's turn: counts its notes in order, publishes its lists and hands
// the turn on with the offset where block n + 1's first record begins.
void takeTurn(Station& s, uint64_t n, const uint8_t* frame, size_t pos, size_t end,
              size_t size) {
  Stations& shared = *s.shared;
  RunState& run = *shared.run;
  StationCounts counts = takeStationCounts(run);
  for (const Notes* notes : {&s.lead, &s.main}) {
    for (size_t i = 0; i < notes->count; ++i) {
      countStationOrder(run, counts, notes->types[i], notes->starts[i]);
    }
    addWrapped(counts.busySeconds, notes->busy);
  }
  putStationCounts(run, counts);

  uint32_t totals[kMaxNodeReaders] = {};
  for (int share = 0; share < s.main.lists.shares; ++share) {
    uint32_t* list = s.main.lists.lists[share];
    const uint32_t lead = s.lead.lists.counts[share];
    const uint32_t main = s.main.lists.counts[share];
    if (lead > 0) {
      std::memmove(list + lead, list, main * sizeof *list);
      std::memcpy(list, s.leadLists[share], lead * sizeof *list);
    }
    totals[share] = lead + main;
  }
  shared.lastBlock = n;
  shared.lastFrame = frame;
  shared.lastPos = pos;
  shared.lastEnd = end;
  // The record at `pos` ends in the next block, whose headroom repeats the
  // end of this one: there it begins `size` bytes further to the front.
  publishLists(shared.ring, n, totals, pos - size);
}

void runStation(Station& s) {
  Stations& shared = *s.shared;
  shared.stations.wait(0);
  const int stations = shared.stations.load();
  if (s.index >= stations) return;
  for (uint64_t n = static_cast<uint64_t>(s.index);; n += static_cast<uint64_t>(stations)) {
    uint8_t* data = nullptr;
    size_t size = 0;
    const BlockEnd got = readBlockAt(shared.ring, n, &data, &size);
    if (got != BlockEnd::kData) {
      endBlocksAt(shared.ring, n, got);
      break;
    }
    // A short block is the file's end for now: what is added later is
    // read on after the ring.
    if (size < shared.blockSize) endBlocksAt(shared.ring, n + 1, BlockEnd::kEndOfFile);
    const uint8_t* frame = data - kBlockHeadroom;
    const size_t end = kBlockHeadroom + size;
    s.main.lists.begin(n, data);
    clearNotes(s.main);
    s.lead.lists.base = frame;
    clearNotes(s.lead);
    size_t pos = 0;
    size_t first = 0;
    if (n > 0 && size >= kGuessFromBytes) {
      // Ends within the block: the walk stops before its second half.
      const size_t reach = kBlockHeadroom + std::min(kGuessBytes, size / 2);
      size_t guess = kBlockHeadroom;
      while (guess < reach) guess += kHeaderSize + payloadSize(frame[guess + 4]);
      pos = noteRecords(s.own, s.main, frame, guess, end, SIZE_MAX);
      if (!awaitListTurn(shared.ring, n, &first)) break;
      const size_t met = noteRecords(s.own, s.lead, frame, first, end, guess);
      if (met != guess) {
        // The true records pass the guessed start by: the block again from
        // the first true record after it.
        clearNotes(s.main);
        pos = noteRecords(s.own, s.main, frame, met, end, SIZE_MAX);
      }
    } else {
      if (!awaitListTurn(shared.ring, n, &first)) break;
      pos = noteRecords(s.own, s.main, frame, first, end, SIZE_MAX);
    }
    takeTurn(s, n, frame, pos, end, size);
    if (size < shared.blockSize) break;
  }
}

void* runOtherStation(void* argument) {
  runStation(*static_cast<Station*>(argument));
  return nullptr;
}

void prepareStation(Station& s, Stations& shared, int index, int shares) {
  const RunState& run = *shared.run;
  s.shared = &shared;
  s.index = index;
  copySelectionState(run, s.own);
  s.main.starts = s.starts.get();
  s.main.types = s.types.get();
  s.main.lists.ring = shared.ring;
  s.main.lists.shares = shares;
  s.lead.starts = s.leadStarts;
  s.lead.types = s.leadTypes;
  s.lead.lists.shares = shares;
  for (int share = 0; share < shares; ++share) s.lead.lists.lists[share] = s.leadLists[share];
  s.lead.lists.planRounds();
}

}  // namespace

bool countOnStations(RunState& run, BlockRing* ring, size_t blockSize, int stations,
                     int shares, StationLeftover* leftover) {
  if (shares < 1 || shares > kMaxNodeReaders || stations < 1 || stations > kMaxStations) {
    return false;
  }
  Stations shared;
  shared.run = &run;
  shared.ring = ring;
  shared.blockSize = blockSize;
  // A block holds a record, and so an event, per five bytes at most.
  const size_t noteCapacity = (kBlockHeadroom + blockSize) / kHeaderSize + 1;
  std::unique_ptr<Station> all[kMaxStations];
  for (int i = 0; i < stations; ++i) {
    all[i].reset(new (std::nothrow) Station);
    if (!all[i]) return false;
    // Not cleared: only the notes written take memory.
    all[i]->starts.reset(new (std::nothrow) Moment[noteCapacity]);
    all[i]->types.reset(new (std::nothrow) uint8_t[noteCapacity]);
    if (!all[i]->starts || !all[i]->types) return false;
    prepareStation(*all[i], shared, i, shares);
  }
  pthread_t threads[kMaxStations];
  int started = 1;
  while (started < stations &&
         pthread_create(&threads[started], nullptr, runOtherStation, all[started].get()) == 0) {
    ++started;
  }
  // Without all its threads the work is shared by those there are.
  shared.stations.store(started);
  shared.stations.notify_all();
  runStation(*all[0]);
  for (int i = 1; i < started; ++i) pthread_join(threads[i], nullptr);
  leftover->frame = shared.lastFrame;
  leftover->pos = shared.lastPos;
  leftover->end = shared.lastEnd;
  leftover->bytes = shared.lastFrame == nullptr
                        ? 0
                        : shared.lastBlock * blockSize + (shared.lastEnd - kBlockHeadroom);
  closeBlockReading(ring, leftover->bytes);
  return true;
}
