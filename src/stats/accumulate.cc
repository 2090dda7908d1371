#include "stats/accumulate.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstdio>

#include "run/message_texts.h"
#include "run/messages.h"
#include "stats/day_counts.h"
#include "stats/node_index.h"
#include "stats/session_counters.h"
#include "stats/slot_geometry.h"

namespace {

constexpr int32_t kNoNode = -1;

// Where an event lies in the slots of its local day, worked out once for
// the event's countSums and countNode (placeEvent, on the counting run's
// clock).
struct EventSlot {
  const SlotGeometry* geometry;  // of the grid; null for a type that books nothing
  int32_t slot;                  // the slot of an event that lies in one, or -1: split it
  uint8_t half;                  // with `slot`: the half block of where in it the event starts
};

const SessionInfo kEmptySession{};

// The rare paths carry [[gnu::noinline]]: the log reader compiles the whole
// per-record path into its loop, and they would only crowd it.
[[gnu::noinline]] void reportTooManyNodes(Counting& counting) {
  if (counting.quietTooManyNodes) {
    ++counting.tooManyNodes;
  } else {
    printMessage(counting.messages, message::kTooManyNodes);
  }
}

// The configuration admits 2..6 slots an hour. A grid that was never
// configured reads as the nearest of 1..6 (a negative one as 6), so that
// the divisions and lookups below stay defined; the index is one compare.
uint32_t gridIndex(const RunSettings& settings) {
  return std::min<uint32_t>(static_cast<uint32_t>(settings.timeGrid.slotsPerHour), 7);
}
constexpr std::array<int, 8> kSlotsPerHourByGrid = {1, 1, 2, 3, 4, 5, 6, 6};
constexpr std::array<const SlotGeometry*, 8> kGeometryByGrid = {
    &kSlotGeometry[1], &kSlotGeometry[1], &kSlotGeometry[2], &kSlotGeometry[3],
    &kSlotGeometry[4], &kSlotGeometry[5], &kSlotGeometry[6], &kSlotGeometry[6]};

int slotsPerHourOf(const RunSettings& settings) { return kSlotsPerHourByGrid[gridIndex(settings)]; }
const SlotGeometry& gridGeometry(const RunSettings& settings) {
  return *kGeometryByGrid[gridIndex(settings)];
}

NodeAddress sessionAddress(const SessionInfo& info) {
  return NodeAddress{info.zone, info.net, info.node, info.point};
}

const SlotGeometry& geometryOf(int slotsPerHour) { return kSlotGeometry[static_cast<size_t>(slotsPerHour)]; }

// slotIndex of a moment whose local time is already known.
int slotOfLocal(const LocalDateTime& local, int slotsPerHour) {
  return local.hour * slotsPerHour + geometryOf(slotsPerHour).slotInHour[static_cast<size_t>(local.minute)];
}

// The first event opens day 1 even when its moment, read as a signed
// number, lies before 1970-01-02 or after January 2038; later events open a
// day when they start more than a day after the anchor.
void openDay(Moment& dayAnchor, int32_t& dayCount, Moment start) {
  const int32_t sinceAnchor = static_cast<int32_t>(start - dayAnchor);
  // Rarely true, either of them.
  if (sinceAnchor > kDaySeconds || dayCount == 0) {
    dayAnchor = start;
    addWrapped(dayCount, 1);
  }
}

// The bad-answer chain at a counted event: a pending answer that no
// incoming session follows is bad; an answer is pending after itself.
void chainAnswer(Counting& counting, Moment& pendingAnswer, uint8_t type, Moment start) {
  // Rarely true, and one branch rather than two.
  if ((pendingAnswer != 0) & (type != event::Incoming)) markBadAnswer(counting, pendingAnswer);
  pendingAnswer = type == event::Answer ? start : 0;
}

uint8_t halfOfLocal(const SlotGeometry& geometry, const LocalDateTime& local) {
  const size_t minuteOfDay = static_cast<size_t>(local.hour) * 60 + static_cast<size_t>(local.minute);
  return geometry.halfOfMinute[minuteOfDay];
}

// Where a moment lies in its slot: the slot, the half cell of a short piece
// that starts there, and the local seconds that have passed since the slot
// began (0 to slotLength - 1).
struct SlotPlace {
  int slot;
  uint8_t half;
  uint32_t intoSlot;
};

// The place of a moment by its local time, in the UTC offset in force at
// the moment itself: its slot began that many seconds earlier and ends a
// slot's length after that, in a repeated hour too. No local time is
// turned back into a moment.
SlotPlace placeOf(Counting& counting, const SlotGeometry& geometry, Moment moment) {
  const int32_t second = plainSecondOfDay(counting.clock, moment);
  if (second >= 0) {
    // A day without an offset change: its slots start at whole multiples
    // of the slot length from the day's start.
    const uint32_t intoDay = static_cast<uint32_t>(second);
    const uint32_t minuteOfDay = intoDay / 60;
    const int slot = geometry.slotOfMinute[minuteOfDay];
    return {slot, geometry.halfOfMinute[minuteOfDay],
            intoDay - static_cast<uint32_t>(slot * geometry.slotLength)};
  }
  const LocalDateTime local = toLocalTime(counting.clock, moment);
  const int inHour = geometry.slotInHour[static_cast<size_t>(local.minute)];
  const int intoSlot = (local.minute - geometry.startMinute[static_cast<size_t>(inHour)]) * 60 + local.second;
  // A leap second (second 60) is the last second of its slot.
  return {slotOfLocal(local, slotsPerHourOf(counting.settings)), halfOfLocal(geometry, local),
          static_cast<uint32_t>(std::min(intoSlot, geometry.slotLength - 1))};
}

// The pieces of an event split at slot boundaries, in the general case:
// book(slot, half, piece) for each. Only the slot within the day is
// compared, so an event that ends in the same slot of a later day books the
// rest of its time to that slot.
template <typename Book>
[[gnu::noinline]] void splitPieces(Counting& counting, const SlotGeometry& geometry, Moment start,
                                   uint32_t duration, Book& book) {
  const int endSlot =
      slotIndex(counting.clock, start + duration, slotsPerHourOf(counting.settings));
  for (;;) {
    const SlotPlace place = placeOf(counting, geometry, start);
    if (place.slot == endSlot) {
      book(place.slot, place.half, duration);
      return;
    }
    // Every piece is at least a second long, so the loop moves forward. It
    // is cut to what the event has left where the clock is set inside a
    // slot and the end's slot comes sooner; the end's slot then gets its
    // piece of length 0.
    const uint32_t piece =
        std::min(static_cast<uint32_t>(geometry.slotLength) - place.intoSlot, duration);
    book(place.slot, place.half, piece);
    duration -= piece;
    start += piece;
  }
}

// Calls book(slot, half, piece) for each piece of the event split at slot
// boundaries, in order, `half` being the half block of where in the slot
// the piece starts. The series and the node lines are booked by this one
// split.
template <typename Book>
inline void forEachPiece(Counting& counting, const EventSlot& place, Moment start,
                         uint32_t duration, Book book) {
  if (place.slot >= 0) {
    book(place.slot, place.half, duration);
    return;
  }
  // A place without a slot is one that the slot geometry splits.
  assert(place.geometry != nullptr);
  splitPieces(counting, *place.geometry, start, duration, book);
}

// The node's counters of one session (countSessionCounters).
void countTraffic(uint8_t type, uint32_t duration, const SessionInfo& info, NodeStats* record) {
  ++record->lookups;
  // The clipped duration; the log reader keeps the record's own equal to it.
  countSessionCounters(type, duration, info, [record](auto at, uint64_t amount) {
    constexpr auto field = kNodeCounters[decltype(at)::value].field;
    record->*field += amount;
  });
}

// 'X' in the start slot of an incoming session that follows the node's
// previous one within crashSeconds.
void markCrash(Counting& counting, const EventSlot& place, uint8_t type, Moment start,
               uint32_t duration, NodeStats* record) {
  if (type != event::Incoming || counting.settings.crashSeconds < 0) return;
  ++record->lookups;
  // A piece of the log counted apart has its node's first gap tested
  // again at the merge, against the pieces before (stats/pieces.h).
  if (record->ins == 1) record->firstIncoming = start;
  if (crashGap(counting.settings, start, record->lastEnd) && record->line) {
    const int slot = place.slot >= 0
                         ? place.slot
                         : slotIndex(counting.clock, start, slotsPerHourOf(counting.settings));
    (*record->line)[static_cast<size_t>(slot)] = kCrashMark;
    counting.counts.days.crashed = true;  // for the day of the session (addDayEvent)
  }
  record->lastEnd = start + duration;
}

// Marks the piece's slot on the node's line with a full block, or with
// `half` when the piece is short.
void markNodeLine(const SlotGeometry& geometry, uint8_t half, int slot, uint32_t piece,
                  NodeStats* record) {
  ++record->lookups;
  if (!record->line) return;

  // Full when slotLength - piece < fullMargin, in signed 32-bit arithmetic
  // that wraps: a piece of 2^31 seconds or more (only a damaged log has
  // one) counts as negative, and is full only where the difference wraps.
  const int32_t shortOfSlot =
      static_cast<int32_t>(static_cast<uint32_t>(geometry.slotLength) - piece);
  uint8_t mark = shortOfSlot < geometry.fullMargin ? kFullBlock : half;
  uint8_t& cell = (*record->line)[static_cast<size_t>(slot)];
  if (cell != kBlank && cell != mark) mark = kFullBlock;
  if (cell == kCrashMark) mark = kCrashMark;
  cell = mark;
}

// A session on its node's record: the traffic, the CRASH mark, the pieces
// of the line. Each step that looks the node up adds one to the record's
// lookups there; that count is the "Too many nodes..." rule's: the number
// of times the message stands for a session, or for all of a node's
// sessions, that the full table refused.
inline void countSession(Counting& counting, const EventSlot& place, uint8_t type, Moment start,
                         uint32_t duration, const SessionInfo& session, NodeStats* record) {
  countTraffic(type, duration, session, record);
  markCrash(counting, place, type, start, duration, record);
  forEachPiece(counting, place, start, duration, [&](int slot, uint8_t half, uint32_t piece) {
    markNodeLine(*place.geometry, half, slot, piece, record);
  });
}

// A session whose address the full table refused: "Too many nodes..." at
// each of its lookups, counted on a record of its own that holds no line.
[[gnu::noinline]] void reportRefusedSession(Counting& counting, const EventSlot& place,
                                            uint8_t type, Moment start, uint32_t duration) {
  counting.counts.days.refusedSession = true;  // adds to no day (addDayEvent)
  NodeStats unplaced;
  countSession(counting, place, type, start, duration, kEmptySession, &unplaced);
  for (uint64_t i = unplaced.lookups; i > 0; --i) reportTooManyNodes(counting);
}

}  // namespace

void countDays(OrderedCounts& counts, Moment start) {
  openDay(counts.dayAnchor, counts.dayCount, start);
}

void countInOrder(Counting& counting, uint8_t type, Moment start) {
  countDays(counting.counts, start);
  if (kTypeRoles[type].counted) chainAnswer(counting, counting.counts.pendingAnswer, type, start);
}

namespace {

EventSlot placeEvent(Counting& counting, uint8_t type, Moment start, uint32_t duration) {
  if (kTypeRoles[type].series < 0) return EventSlot{nullptr, -1, 0};  // books nothing
  const SlotGeometry& geometry = gridGeometry(counting.settings);
  const int32_t second = plainSecondOfDay(counting.clock, start);
  if (second < 0) return EventSlot{&geometry, -1, 0};
  const uint32_t intoDay = static_cast<uint32_t>(second);
  const uint32_t minuteOfDay = intoDay / 60;
  const int32_t slot = geometry.slotOfMinute[minuteOfDay];
  // Most events end in the slot they start in, on a plain day: one piece.
  const bool onePiece = uint64_t{intoDay} + duration < geometry.slotEndOfMinute[minuteOfDay];
  return EventSlot{&geometry, onePiece ? slot : -1, geometry.halfOfMinute[minuteOfDay]};
}

// The sums and the series of one event: any subset of the events, in any
// order, adds up to the same.
void countSums(Counting& counting, const EventSlot& place, uint8_t type, Moment start,
               uint32_t duration) {
  const TypeRole role = kTypeRoles[type];
  counting.counts.answerCount += type == event::Answer;
  counting.counts.dialCount += type == event::Dial;
  counting.counts.busySeconds += duration & role.busyMask;
  counting.counts.onlineSeconds += isSession(type) ? duration : 0;
  if (role.series < 0) return;  // nothing to book
  BusySeries& series = counting.counts.busySlotSeconds[static_cast<uint8_t>(role.series)];
  forEachPiece(counting, place, start, duration,
               [&series](int slot, uint8_t, uint32_t piece) { addWrapped(series[static_cast<size_t>(slot)], piece); });
}

// The node of a session (nothing for other types): must see all sessions
// of the node, in log order. Prints (or, with quietTooManyNodes, counts)
// "Too many nodes..." at each lookup the full table refuses.
void countNode(Counting& counting, const EventSlot& place, uint8_t type, Moment start,
               uint32_t duration, const SessionInfo* info) {
  if (!isSession(type)) return;
  const SessionInfo& session = info != nullptr ? *info : kEmptySession;
  // One lookup serves every step (countSession counts the steps).
  const int32_t node = findOrAddNode(counting.counts, sessionAddress(session));
  if (node == kNoNode) {
    reportRefusedSession(counting, place, type, start, duration);
    return;
  }
  countSession(counting, place, type, start, duration, session, &counting.counts.nodeTable[static_cast<size_t>(node)]);
}

}  // namespace

void recordEvent(Counting& counting, uint8_t type, Moment start, uint32_t duration,
                 const SessionInfo* info) {
  countInOrder(counting, type, start);
  const EventSlot place = placeEvent(counting, type, start, duration);  // for the next two
  countSums(counting, place, type, start, duration);
  countNode(counting, place, type, start, duration, info);
}

int32_t findNodeLinear(const RunCounts& counts, const NodeAddress& address) {
  const int32_t used =
      std::min<int32_t>(counts.nodeCount, static_cast<int32_t>(counts.nodeTable.size()));
  for (int32_t i = 0; i < used; ++i) {
    if (recordHolds(counts.nodeTable[static_cast<size_t>(i)], address)) return i;
  }
  return kNoNode;
}

namespace {

// Appends the record of the address whose addressKey is `key`; -1 when
// the table is full.
[[gnu::noinline]] int32_t addNode(RunCounts& counts, uint64_t key, bool indexed) {
  if (counts.nodeCount >= kNodeLimit) return kNoNode;
  const int32_t position = counts.nodeCount;
  // A table reserved rather than sized grows into its reserve.
  if (static_cast<size_t>(position) >= counts.nodeTable.size()) {
    if (counts.nodeTable.size() >= counts.nodeTable.capacity()) return kNoNode;
    counts.nodeTable.emplace_back();
  }
  NodeStats& record = counts.nodeTable[static_cast<size_t>(position)];
  record.line = newBlankLine();
  record.key = key;
  counts.nodeCount = position + 1;
  if (indexed) nodeIndexInsert(counts.nodeIndex, key, position);
  return position;
}

}  // namespace

int32_t findOrAddNode(RunCounts& counts, const NodeAddress& address) {
  const bool indexed = nodeIndexUsable(counts.nodeIndex);
  const uint64_t key = addressKey(address);
  const int32_t found = indexed ? nodeIndexFindKey(counts.nodeIndex, counts.nodeTable, key)
                                : findNodeLinear(counts, address);
  return found != kNoNode ? found : addNode(counts, key, indexed);
}

uint8_t badShade(uint64_t answers) {
  switch (answers) {
    case 0: return kBlank;
    case 1: return kLightShade;
    case 2: return kMediumShade;
    case 3: return kDarkShade;
    default: return kFullBlock;
  }
}

namespace {

void makeBadLine(RunCounts& counts) {
  if (counts.badLine) return;
  counts.badLine = newBlankLine();
  counts.badCounts = std::make_unique<SlotCounts>();
}

}  // namespace

[[gnu::noinline]] void markBadAnswer(Counting& counting, Moment answer) {
  makeBadLine(counting.counts);
  countDayBadAnswer(counting.counts.days, answer);
  const size_t slot =
      static_cast<size_t>(slotIndex(counting.clock, answer, slotsPerHourOf(counting.settings)));
  (*counting.counts.badLine)[slot] = badShade(++(*counting.counts.badCounts)[slot]);
}

void addBadAnswers(RunCounts& counts, const RunCounts& other) {
  if (!other.badCounts) return;
  makeBadLine(counts);
  for (size_t slot = 0; slot < static_cast<size_t>(kLineCells); ++slot) {
    (*counts.badCounts)[slot] += (*other.badCounts)[slot];
    (*counts.badLine)[slot] = badShade((*counts.badCounts)[slot]);
  }
}

void addNodeCounts(NodeStats& into, const NodeStats& later) {
  forEachNodeCounter([&](const NodeCounter& counter) {
    into.*counter.field += later.*counter.field;
  });
  if (!into.line || !later.line) return;
  // A cell holds what markNodeLine leaves after all the marks of both:
  // 'X' once either has it, else the marks of one where the other has
  // none, or the one mark both made, or the full block.
  LineCells& cells = *into.line;
  const LineCells& from = *later.line;
  // Without branches, so that the compiler takes many cells at a time.
  for (size_t i = 0; i < cells.size(); ++i) {
    const uint8_t a = cells[i], b = from[i];
    const uint8_t one = (a == kBlank) ? b : (b == kBlank || a == b) ? a : kFullBlock;
    cells[i] = ((a == kCrashMark) | (b == kCrashMark)) ? kCrashMark : one;
  }
}

bool crashGap(const RunSettings& settings, Moment start, Moment lastEnd) {
  // Unsigned: a session that starts before the previous one ended wraps to
  // a huge gap and is not marked.
  return start - lastEnd < static_cast<uint32_t>(settings.crashSeconds);
}

void markLateCrash(Counting& counting, NodeStats& record, Moment start) {
  if (!record.line) return;
  (*record.line)[static_cast<size_t>(
      slotIndex(counting.clock, start, slotsPerHourOf(counting.settings)))] = kCrashMark;
  countDayLateCrash(counting.counts.days, record.key, start);
}

void prefetchSessions(const RunCounts& counts, const NodeAddress* addresses, int count) {
  if (!nodeIndexUsable(counts.nodeIndex)) return;
  // Three passes, each reading only what the one before brought in.
  const int32_t* homes[kPrefetchBatch];
  count = std::min(count, kPrefetchBatch);
  for (int i = 0; i < count; ++i) {
    homes[i] = nodeIndexHome(counts.nodeIndex, addresses[i]);
    prefetchMemory(homes[i]);
  }
  const int32_t used =
      std::min<int32_t>(counts.nodeCount, static_cast<int32_t>(counts.nodeTable.size()));
  for (size_t i = 0; i < static_cast<size_t>(count); ++i) {
    const int32_t position = *homes[i];
    if (position >= 0 && position < used) {
      prefetchRecord(counts.nodeTable[static_cast<size_t>(position)]);
    }
  }
  for (size_t i = 0; i < static_cast<size_t>(count); ++i) {
    const int32_t position = *homes[i];
    if (position >= 0 && position < used) {
      prefetchLine(counts.nodeTable[static_cast<size_t>(position)]);
    }
  }
}
