#include "stats/pieces.h"

#include <pthread.h>

#include <algorithm>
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
  RunState run;  // its own counts, clock and copies of the settings it reads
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

// A walk that counts nothing.
const uint8_t* walkOnly(const uint8_t* p, const uint8_t* limit, const uint8_t* stop) {
  return walkRecordsBefore(p, limit, stop, [](const LogRecord&, const uint8_t*) { return true; });
}

void preparePiece(Piece& piece, const RunState& run) {
  RunState& own = piece.run;
  own.settings.crashSeconds = run.settings.crashSeconds;
  own.workWindow = run.workWindow;
  own.timeGrid = run.timeGrid;
  own.clock = run.clock;
  own.periodStart = run.periodStart;
  own.periodEnd = run.periodEnd;
  own.lookbackStart = run.lookbackStart;
  own.quietTooManyNodes = true;
  // Reserved, not made: only the records in use take memory.
  own.nodeTable.reserve(static_cast<size_t>(kNodeLimit));
  own.nodeIndex.slots.assign(NodeIndex::kSlots, -1);
  preparePieceDays(own.days, run.days);
}

// A piece's thread: the walk to its point, then the count from it.
void* countPiece(void* argument) {
  Piece& piece = *static_cast<Piece*>(argument);
  const RangeEnd point =
      walkRange(piece.fd, piece.nominal, piece.pointStop, piece.size, piece.buffer, walkOnly);
  if (point.failed) return nullptr;
  piece.start = point.offset + (piece.wrongPoint ? 1 : 0);
  piece.end = walkRange(piece.fd, piece.start, piece.stop, piece.size, piece.buffer,
                        [&piece](const uint8_t* p, const uint8_t* limit, const uint8_t* stop) {
                          return countPieceRecords(piece.run, piece.notes, p, limit, stop);
                        });
  piece.counted = true;
  return nullptr;
}

// The records from `from` that begin before `stop`, counted on the run as
// counting alone counts them.
RangeEnd countOnRun(RunState& run, const Piece& piece, uint64_t from) {
  return walkRange(piece.fd, from, piece.stop, piece.size, piece.buffer,
                   [&run](const uint8_t* p, const uint8_t* limit, const uint8_t* stop) {
                     return countRecords(run, p, limit, stop);
                   });
}

// The day count and anchor that the run has after the piece, into `days`;
// false when it cannot be had.
bool daysAfterPiece(const RunState& run, Piece& piece, OrderedCounts* days) {
  days->dayAnchor = run.dayAnchor;
  days->dayCount = run.dayCount;
  if (run.dayCount == 0) {  // the piece's own chain is the run's
    if (piece.run.dayCount != 0) {
      days->dayAnchor = piece.run.dayAnchor;
      days->dayCount = piece.run.dayCount;
    }
    return true;
  }
  uint32_t opened = 0;
  Moment anchor = 0;
  if (dayChainFrom(piece.notes.chains, run.dayAnchor, &opened, &anchor)) {
    addWrapped(days->dayCount, opened);
    days->dayAnchor = anchor;
    return true;
  }
  // The chains were not followed: the piece's records once more, for the
  // day count alone, selected on the piece's clock.
  const RangeEnd end = walkRange(
      piece.fd, piece.start, piece.end.offset, piece.size, piece.buffer,
      [&](const uint8_t* p, const uint8_t* limit, const uint8_t* stop) {
        return walkRecordsBefore(p, limit, stop, [&](const LogRecord& record, const uint8_t*) {
          Moment start = record.start;
          uint32_t duration = record.duration;
          if (selection::selectEventInline(piece.run, start, duration)) countDays(*days, start);
          return true;
        });
      });
  return !end.failed && end.offset == piece.end.offset;
}

// True when every node of the piece can be merged exactly: the table has
// room for the new ones, and no first CRASH test of the piece marked a
// session that the node's last end before it would not.
bool nodesMerge(const RunState& run, const Piece& piece) {
  if (piece.run.tooManyNodes != 0) return false;
  const bool crash = run.settings.crashSeconds >= 0;
  int32_t added = 0;
  for (int32_t i = 0; i < piece.run.nodeCount; ++i) {
    const NodeStats& record = piece.run.nodeTable[static_cast<size_t>(i)];
    const int32_t at = nodeIndexFindKey(run.nodeIndex, run.nodeTable, record.key);
    if (at < 0) {
      ++added;
      continue;
    }
    const Moment lastEnd = run.nodeTable[static_cast<size_t>(at)].lastEnd;
    if (crash && record.ins != 0 && crashGap(run, record.firstIncoming, 0) &&
        !crashGap(run, record.firstIncoming, lastEnd)) {
      return false;
    }
  }
  return run.nodeCount + added <= std::min<int32_t>(kNodeLimit, static_cast<int32_t>(run.nodeTable.size()));
}

// Merges the piece into the run; false, with the run unchanged, when the
// piece cannot be merged exactly.
bool mergePiece(RunState& run, Piece& piece) {
  OrderedCounts days;
  if (!nodesMerge(run, piece) || !daysAfterPiece(run, piece, &days)) return false;
  run.dayAnchor = days.dayAnchor;
  run.dayCount = days.dayCount;
  // The answer pending before the piece is bad unless the piece's first
  // event of the chain is an incoming session.
  if (piece.notes.firstCounted >= 0) {
    if (run.pendingAnswer != 0 && piece.notes.firstCounted != event::Incoming) {
      markBadAnswer(run, run.pendingAnswer);
    }
    run.pendingAnswer = piece.run.pendingAnswer;
  }
  static_cast<EventSums&>(run) += piece.run;
  addDayCounts(run.days, piece.run.days);
  addBadAnswers(run, piece.run);
  if (run.nodeCount == 0) {  // the first nodes: the piece's records as they are
    for (int32_t i = 0; i < piece.run.nodeCount; ++i) {
      run.nodeTable[static_cast<size_t>(i)] = std::move(piece.run.nodeTable[static_cast<size_t>(i)]);
    }
    run.nodeCount = piece.run.nodeCount;
    nodeIndexRebuild(run.nodeIndex, run.nodeTable, run.nodeCount);
    return true;
  }
  const bool crash = run.settings.crashSeconds >= 0;
  for (int32_t i = 0; i < piece.run.nodeCount; ++i) {
    const NodeStats& record = piece.run.nodeTable[static_cast<size_t>(i)];
    NodeStats& into = run.nodeTable[static_cast<size_t>(findOrAddNode(run, addressOfKey(record.key)))];
    addNodeCounts(into, record);
    if (!crash || record.ins == 0) continue;
    // The piece tested its node's first incoming session against no
    // session before it; nodesMerge ruled out a mark it set wrongly.
    if (!crashGap(run, record.firstIncoming, 0) && crashGap(run, record.firstIncoming, into.lastEnd)) {
      markLateCrash(run, into, record.firstIncoming);
    }
    into.lastEnd = record.lastEnd;
  }
  return true;
}

}  // namespace

RangeEnd readInPieces(RunState& run, int fd, uint64_t size, int pieces,
                      const ReadTuning& tuning) {
  const uint64_t prefix = tuning.prefix > 0 ? tuning.prefix : kPrefixBytes;
  const size_t buffer = std::max(tuning.bufferSize > 0 ? tuning.bufferSize : kPieceBuffer,
                                 kLongestRecord);
  std::vector<std::unique_ptr<Piece>> all;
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
  for (int k = 0; k < pieces; ++k) {
    Piece& piece = *all[static_cast<size_t>(k)];
    const bool confirmed = piece.counted && !piece.end.failed && piece.start == at.offset;
    if (confirmed && mergePiece(run, piece)) {
      at = piece.end;
    } else {
      at = countOnRun(run, piece, at.offset);
      if (at.failed) return at;
    }
    all[static_cast<size_t>(k)].reset();  // its memory, before the next is merged
  }
  return at;
}
