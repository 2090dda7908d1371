#include "stats/pieces.h"

#include <pthread.h>

#include <algorithm>
#include <cassert>
#include <memory>
#include <vector>

#include "log/record.h"
#include "log/selection.h"
#include "stats/accumulate.h"
#include "stats/day_counts.h"
#include "stats/node_index.h"
#include "stats/record_counting.h"

namespace {

// A piece reads through a buffer of this size.
constexpr size_t kPieceBuffer = size_t{256} << 10;

struct Piece {
  // Its own copy of the settings, its own clock and counts, and its own
  // sink, through which nothing is printed: the piece is quiet.
  RunSettings settings;
  LocalClock clock;
  RunCounts counts;
  MessageSink quiet;
  Counting counting{settings, clock, counts, quiet, true, 0, {}};
  PieceNotes notes;
  int fd = -1;
  uint64_t size = 0;       // the bytes of the log that are read in pieces
  size_t buffer = 0;
  uint64_t nominal = 0;    // where its walk to its point begins
  uint64_t pointStop = 0;  // its point: the first start of the walk at or after this
  bool wrongPoint = false;
  uint64_t start = 0;      // its point, where it began counting
  uint64_t stop = 0;       // it counts the records that begin before this
  RangeEnd end;            // where it stopped counting
  bool counted = false;    // its thread ran to the end
};

// A piece's walk of a step of its day chain reads this much at once.
constexpr size_t kStepBuffer = size_t{16} << 10;

// A walk that counts nothing.
const uint8_t* walkOnly(const uint8_t* p, const uint8_t* limit, const uint8_t* stop, uint64_t) {
  return walkRecordsBefore(p, limit, stop, [](const LogRecord&, const uint8_t*) { return true; });
}

void preparePiece(Piece& piece, const Counting& run) {
  piece.settings = run.settings;
  piece.clock = run.clock;
  RunCounts& own = piece.counts;
  // Reserved, not made: only the records in use take memory.
  own.nodeTable.reserve(static_cast<size_t>(kNodeLimit));
  own.nodeIndex.slots.assign(NodeIndex::kSlots, -1);
  preparePieceDays(own.days, run.counts.days);
}

// A piece's thread: the walk to its point, then the count from it.
void* countPiece(void* argument) {
  Piece& piece = *static_cast<Piece*>(argument);
  const RangeEnd point =
      walkRange(piece.fd, piece.nominal, piece.pointStop, piece.size, piece.buffer, walkOnly);
  if (point.failed) return nullptr;
  piece.start = point.offset + (piece.wrongPoint ? 1 : 0);
  piece.end = walkRange(
      piece.fd, piece.start, piece.stop, piece.size, piece.buffer,
      [&piece](const uint8_t* p, const uint8_t* limit, const uint8_t* stop, uint64_t offset) {
        return countPieceRecords(piece.counting, piece.notes, p, limit, stop, offset);
      });
  piece.counted = true;
  return nullptr;
}

// The records from `from` that begin before `stop`, counted on the run as
// counting alone counts them.
RangeEnd countOnRun(Counting& run, const Piece& piece, uint64_t from) {
  return walkRange(piece.fd, from, piece.stop, piece.size, piece.buffer,
                   [&run](const uint8_t* p, const uint8_t* limit, const uint8_t* stop, uint64_t) {
                     return countRecords(run, p, limit, stop);
                   });
}

// The day count and anchor that the run has after the piece, into `days`;
// false when it cannot be had.
bool daysAfterPiece(const RunCounts& run, Piece& piece, OrderedCounts* days) {
  days->dayAnchor = run.dayAnchor;
  days->dayCount = run.dayCount;
  if (run.dayCount == 0) {  // the piece's own chain is the run's
    if (piece.counts.dayCount != 0) {
      days->dayAnchor = piece.counts.dayAnchor;
      days->dayCount = piece.counts.dayCount;
    }
    return true;
  }
  // The piece's selected events from the record at `from` on, until
  // `visit(start)` returns false; false when a read failed.
  const auto walkSelected = [&piece](uint64_t from, size_t buffer, auto visit) {
    bool more = true;
    const RangeEnd end = walkRange(
        piece.fd, from, piece.end.offset, piece.size, buffer,
        [&](const uint8_t* p, const uint8_t* limit, const uint8_t* stop, uint64_t) {
          const uint8_t* rest =
              walkRecordsBefore(p, limit, stop, [&](const LogRecord& record, const uint8_t*) {
                Moment start = record.start;
                uint32_t duration = record.duration;
                if (selection::selectEventInline(piece.settings, piece.clock, start, duration))
                  more = visit(start);
                return more;
              });
          return more ? rest : nullptr;
        });
    return !end.failed;
  };
  uint32_t opened = 0;
  Moment anchor = 0;
  const auto firstAfter = [&](uint64_t from, Moment moment, Moment* start, bool* failed) {
    bool found = false;
    *failed = !walkSelected(from, kStepBuffer, [&](Moment at) {
      found = at > moment;
      *start = at;
      return !found;
    });
    return found;
  };
  if (dayChainFrom(piece.notes.days, run.dayAnchor, &opened, &anchor, firstAfter)) {
    addWrapped(days->dayCount, opened);
    days->dayAnchor = anchor;
    return true;
  }
  // The starts decrease somewhere: all the piece's records once more, for
  // the day count alone, selected on the piece's clock.
  return walkSelected(piece.start, piece.buffer, [&](Moment at) {
    countDays(*days, at);
    return true;
  });
}

// True when every node of the piece can be merged exactly: the table has
// room for the new ones, and no first CRASH test of the piece marked a
// session that the node's last end before it would not. Leaves in `places`
// each node's place in the run's table, -1 for a new one.
bool nodesMerge(const Counting& run, const Piece& piece, std::vector<int32_t>& places) {
  if (piece.counting.tooManyNodes != 0) return false;
  const bool crash = run.settings.crashSeconds >= 0;
  places.resize(static_cast<size_t>(piece.counts.nodeCount));
  int32_t added = 0;
  for (int32_t i = 0; i < piece.counts.nodeCount; ++i) {
    const NodeStats& record = piece.counts.nodeTable[static_cast<size_t>(i)];
    const int32_t at = nodeIndexFindKey(run.counts.nodeIndex, run.counts.nodeTable, record.key);
    places[static_cast<size_t>(i)] = at;
    if (at < 0) {
      ++added;
      continue;
    }
    const Moment lastEnd = run.counts.nodeTable[static_cast<size_t>(at)].lastEnd;
    if (crash && record.ins != 0 && crashGap(run.settings, record.firstIncoming, 0) &&
        !crashGap(run.settings, record.firstIncoming, lastEnd)) {
      return false;
    }
  }
  return run.counts.nodeCount + added <=
         std::min<int32_t>(kNodeLimit, static_cast<int32_t>(run.counts.nodeTable.size()));
}

// Merges the piece into the run; false, with the run unchanged, when the
// piece cannot be merged exactly.
bool mergePiece(Counting& run, Piece& piece) {
  OrderedCounts days;
  std::vector<int32_t> places;
  if (!nodesMerge(run, piece, places) || !daysAfterPiece(run.counts, piece, &days)) return false;
  run.counts.dayAnchor = days.dayAnchor;
  run.counts.dayCount = days.dayCount;
  // The answer pending before the piece is bad unless the piece's first
  // event of the chain is an incoming session.
  if (piece.notes.firstCounted >= 0) {
    if (run.counts.pendingAnswer != 0 && piece.notes.firstCounted != event::Incoming) {
      markBadAnswer(run, run.counts.pendingAnswer);
    }
    run.counts.pendingAnswer = piece.counts.pendingAnswer;
  }
  static_cast<EventSums&>(run.counts) += piece.counts;
  addDayCounts(run.counts.days, piece.counts.days);
  addBadAnswers(run.counts, piece.counts);
  if (run.counts.nodeCount == 0) {  // the first nodes: the piece's records as they are
    for (int32_t i = 0; i < piece.counts.nodeCount; ++i) {
      run.counts.nodeTable[static_cast<size_t>(i)] =
          std::move(piece.counts.nodeTable[static_cast<size_t>(i)]);
    }
    run.counts.nodeCount = piece.counts.nodeCount;
    nodeIndexRebuild(run.counts.nodeIndex, run.counts.nodeTable, run.counts.nodeCount);
    return true;
  }
  const bool crash = run.settings.crashSeconds >= 0;
  // The run's records lie in another order than the piece's: their memory
  // is asked for some nodes ahead: the record, and once it is in, its line.
  constexpr int32_t kAhead = 8;
  const auto placeAhead = [&](int32_t i) {
    return i < piece.counts.nodeCount ? places[static_cast<size_t>(i)] : -1;
  };
  for (int32_t i = 0; i < piece.counts.nodeCount; ++i) {
    if (const int32_t ahead = placeAhead(i + 2 * kAhead); ahead >= 0) {
      prefetchRecord(run.counts.nodeTable[static_cast<size_t>(ahead)]);
    }
    if (const int32_t ahead = placeAhead(i + kAhead); ahead >= 0) {
      prefetchLine(run.counts.nodeTable[static_cast<size_t>(ahead)]);
    }
    const NodeStats& record = piece.counts.nodeTable[static_cast<size_t>(i)];
    int32_t at = places[static_cast<size_t>(i)];
    if (at < 0) at = findOrAddNode(run.counts, addressOfKey(record.key));
    NodeStats& into = run.counts.nodeTable[static_cast<size_t>(at)];
    addNodeCounts(into, record);
    if (!crash || record.ins == 0) continue;
    // The piece tested its node's first incoming session against no
    // session before it; nodesMerge ruled out a mark it set wrongly.
    if (!crashGap(run.settings, record.firstIncoming, 0) &&
        crashGap(run.settings, record.firstIncoming, into.lastEnd)) {
      markLateCrash(run, into, record.firstIncoming);
    }
    into.lastEnd = record.lastEnd;
  }
  return true;
}

// A merged piece's memory, freed on a thread of its own while the next
// piece is merged: sixteen thousand nodes take a millisecond or two.
void* freePiece(void* piece) {
  delete static_cast<Piece*>(piece);
  return nullptr;
}

}  // namespace

RangeEnd readInPieces(Counting& run, int fd, uint64_t size, int pieces, const ReadTuning& tuning) {
  const uint64_t prefix = tuning.prefix > 0 ? tuning.prefix : kPrefixBytes;
  const size_t buffer = std::max(tuning.bufferSize > 0 ? tuning.bufferSize : kPieceBuffer,
                                 kLongestRecord);
  std::vector<std::unique_ptr<Piece>> all;
  all.reserve(static_cast<size_t>(pieces));
  for (int k = 0; k < pieces; ++k) all.push_back(std::make_unique<Piece>());
  for (int k = 0; k < pieces; ++k) {
    Piece& piece = *all[static_cast<size_t>(k)];
    preparePiece(piece, run);
    piece.fd = fd;
    piece.size = size;
    piece.buffer = buffer;
    piece.nominal = k == 0 ? 0 : size / static_cast<uint64_t>(pieces) * static_cast<uint64_t>(k);
    piece.pointStop = k == 0 ? 0 : std::min(piece.nominal + prefix, size);
    piece.wrongPoint = tuning.wrongPoints && k > 0;
  }
  for (int k = 0; k + 1 < pieces; ++k) {
    all[static_cast<size_t>(k)]->stop = all[static_cast<size_t>(k) + 1]->pointStop;
    // The pieces' ranges follow one another in the log.
    assert(all[static_cast<size_t>(k)]->nominal <= all[static_cast<size_t>(k) + 1]->nominal);
  }
  all.back()->stop = size;

  // Piece 0 on this thread, the others on threads of their own; a piece
  // whose thread could not be started is counted at the merge.
  std::vector<pthread_t> threads(static_cast<size_t>(pieces));
  std::vector<bool> started(static_cast<size_t>(pieces), false);
  for (int k = 1; k < pieces; ++k) {
    started[static_cast<size_t>(k)] = pthread_create(&threads[static_cast<size_t>(k)], nullptr,
                                                     countPiece, all[static_cast<size_t>(k)].get()) == 0;
  }
  countPiece(all[0].get());
  for (int k = 1; k < pieces; ++k) {
    if (started[static_cast<size_t>(k)]) pthread_join(threads[static_cast<size_t>(k)], nullptr);
  }

  // In log order: `at` is where the log's walk has come to.
  RangeEnd at{0, false};
  std::vector<bool> freeing(static_cast<size_t>(pieces), false);
  for (int k = 0; k < pieces && !at.failed; ++k) {
    Piece& piece = *all[static_cast<size_t>(k)];
    const bool confirmed = piece.counted && !piece.end.failed && piece.start == at.offset;
    if (confirmed && mergePiece(run, piece)) {
      at = piece.end;
      addSeen(run.seen, piece.counting.seen);
    } else {
      at = countOnRun(run, piece, at.offset);
    }
    Piece* merged = all[static_cast<size_t>(k)].release();
    freeing[static_cast<size_t>(k)] =
        pthread_create(&threads[static_cast<size_t>(k)], nullptr, freePiece, merged) == 0;
    if (!freeing[static_cast<size_t>(k)]) delete merged;
  }
  for (int k = 0; k < pieces; ++k) {
    if (freeing[static_cast<size_t>(k)]) pthread_join(threads[static_cast<size_t>(k)], nullptr);
  }
  return at;
}
