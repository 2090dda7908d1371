#include "stats/accumulate.h"

#include <algorithm>
#include <array>
#include <cstdio>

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
[[gnu::noinline]] void reportTooManyNodes(RunState& run) {
  if (run.quietTooManyNodes) {
    ++run.tooManyNodes;
  } else {
    printMessage("\nERROR: Too many nodes...\n");
  }
}

// The configuration admits 2..6 slots an hour. A grid that was never
// configured reads as the nearest of 1..6 (a negative one as 6), so that
// the divisions and lookups below stay defined; the index is one compare.
uint32_t gridIndex(const RunState& run) {
  return std::min<uint32_t>(static_cast<uint32_t>(run.timeGrid.slotsPerHour), 7);
}
constexpr std::array<int, 8> kSlotsPerHourByGrid = {1, 1, 2, 3, 4, 5, 6, 6};
constexpr std::array<const SlotGeometry*, 8> kGeometryByGrid = {
    &kSlotGeometry[1], &kSlotGeometry[1], &kSlotGeometry[2], &kSlotGeometry[3],
    &kSlotGeometry[4], &kSlotGeometry[5], &kSlotGeometry[6], &kSlotGeometry[6]};

int slotsPerHourOf(const RunState& run) { return kSlotsPerHourByGrid[gridIndex(run)]; }
const SlotGeometry& gridGeometry(const RunState& run) { return *kGeometryByGrid[gridIndex(run)]; }

NodeAddress sessionAddress(const SessionInfo& info) {
  return NodeAddress{info.zone, info.net, info.node, info.point};
}

const SlotGeometry& geometryOf(int slotsPerHour) { return kSlotGeometry[slotsPerHour]; }

// slotIndex of a moment whose local time is already known.
int slotOfLocal(const LocalDateTime& local, int slotsPerHour) {
  return local.hour * slotsPerHour + geometryOf(slotsPerHour).slotInHour[local.minute];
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
void chainAnswer(RunState& run, Moment& pendingAnswer, uint8_t type, Moment start) {
  // Rarely true, and one branch rather than two.
  if ((pendingAnswer != 0) & (type != event::Incoming)) markBadAnswer(run, pendingAnswer);
  pendingAnswer = type == event::Answer ? start : 0;
}

uint8_t halfOfLocal(const SlotGeometry& geometry, const LocalDateTime& local) {
  return geometry.halfOfMinute[local.hour * 60 + local.minute];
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
SlotPlace placeOf(RunState& run, const SlotGeometry& geometry, Moment moment) {
  const int32_t second = plainSecondOfDay(run.clock, moment);
  if (second >= 0) {
    // A day without an offset change: its slots start at whole multiples
    // of the slot length from the day's start.
    const uint32_t intoDay = static_cast<uint32_t>(second);
    const uint32_t minuteOfDay = intoDay / 60;
    const int slot = geometry.slotOfMinute[minuteOfDay];
    return {slot, geometry.halfOfMinute[minuteOfDay],
            intoDay - static_cast<uint32_t>(slot * geometry.slotLength)};
  }
  const LocalDateTime local = toLocalTime(run.clock, moment);
  const int inHour = geometry.slotInHour[local.minute];
  const int intoSlot = (local.minute - geometry.startMinute[inHour]) * 60 + local.second;
  // A leap second (second 60) is the last second of its slot.
  return {slotOfLocal(local, slotsPerHourOf(run)), halfOfLocal(geometry, local),
          static_cast<uint32_t>(std::min(intoSlot, geometry.slotLength - 1))};
}

// The pieces of an event split at slot boundaries, in the general case:
// book(slot, half, piece) for each. Only the slot within the day is
// compared, so an event that ends in the same slot of a later day books the
// rest of its time to that slot.
template <typename Book>
[[gnu::noinline]] void splitPieces(RunState& run, const SlotGeometry& geometry, Moment start,
                                   uint32_t duration, Book& book) {
  const int endSlot = slotIndex(run.clock, start + duration, slotsPerHourOf(run));
  for (;;) {
    const SlotPlace place = placeOf(run, geometry, start);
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
inline void forEachPiece(RunState& run, const EventSlot& place, Moment start, uint32_t duration,
                         Book book) {
  if (place.slot >= 0) {
    book(place.slot, place.half, duration);
    return;
  }
  splitPieces(run, *place.geometry, start, duration, book);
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
void markCrash(RunState& run, const EventSlot& place, uint8_t type, Moment start,
               uint32_t duration, NodeStats* record) {
  if (type != event::Incoming || run.settings.crashSeconds < 0) return;
  ++record->lookups;
  // A piece of the log counted apart has its node's first gap tested
  // again at the merge, against the pieces before (stats/pieces.h).
  if (record->ins == 1) record->firstIncoming = start;
  if (crashGap(run, start, record->lastEnd) && record->line) {
    const int slot = place.slot >= 0 ? place.slot : slotIndex(run.clock, start, slotsPerHourOf(run));
    (*record->line)[slot] = kCrashMark;
    run.days.crashed = true;  // for the day of the session (addDayEvent)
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
  uint8_t& cell = (*record->line)[slot];
  if (cell != kBlank && cell != mark) mark = kFullBlock;
  if (cell == kCrashMark) mark = kCrashMark;
  cell = mark;
}

// A session on its node's record: the traffic, the CRASH mark, the pieces
// of the line. Each step that looks the node up adds one to the record's
// lookups there; that count is the "Too many nodes..." rule's: the number
// of times the message stands for a session, or for all of a node's
// sessions, that the full table refused.
inline void countSession(RunState& run, const EventSlot& place, uint8_t type, Moment start,
                         uint32_t duration, const SessionInfo& session, NodeStats* record) {
  countTraffic(type, duration, session, record);
  markCrash(run, place, type, start, duration, record);
  forEachPiece(run, place, start, duration, [&](int slot, uint8_t half, uint32_t piece) {
    markNodeLine(*place.geometry, half, slot, piece, record);
  });
}

// A session whose address the full table refused: "Too many nodes..." at
// each of its lookups, counted on a record of its own that holds no line.
[[gnu::noinline]] void reportRefusedSession(RunState& run, const EventSlot& place, uint8_t type,
                                            Moment start, uint32_t duration) {
  run.days.refusedSession = true;  // adds to no day (addDayEvent)
  NodeStats unplaced;
  countSession(run, place, type, start, duration, kEmptySession, &unplaced);
  for (uint64_t i = unplaced.lookups; i > 0; --i) reportTooManyNodes(run);
}

}  // namespace

void countDays(OrderedCounts& counts, Moment start) {
  openDay(counts.dayAnchor, counts.dayCount, start);
}

void countInOrder(RunState& run, uint8_t type, Moment start) {
  countDays(run, start);
  if (kTypeRoles[type].counted) chainAnswer(run, run.pendingAnswer, type, start);
}

namespace {

EventSlot placeEvent(RunState& run, uint8_t type, Moment start, uint32_t duration) {
  if (kTypeRoles[type].series < 0) return EventSlot{nullptr, -1, 0};  // books nothing
  const SlotGeometry& geometry = gridGeometry(run);
  const int32_t second = plainSecondOfDay(run.clock, start);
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
void countSums(RunState& run, const EventSlot& place, uint8_t type, Moment start,
               uint32_t duration) {
  const TypeRole role = kTypeRoles[type];
  run.answerCount += type == event::Answer;
  run.dialCount += type == event::Dial;
  run.busySeconds += duration & role.busyMask;
  run.onlineSeconds += isSession(type) ? duration : 0;
  if (role.series < 0) return;  // nothing to book
  BusySeries& series = run.busySlotSeconds[role.series];
  forEachPiece(run, place, start, duration,
               [&series](int slot, uint8_t, uint32_t piece) { addWrapped(series[slot], piece); });
}

// The node of a session (nothing for other types): must see all sessions
// of the node, in log order. Prints (or, with quietTooManyNodes, counts)
// "Too many nodes..." at each lookup the full table refuses.
void countNode(RunState& run, const EventSlot& place, uint8_t type, Moment start,
               uint32_t duration, const SessionInfo* info) {
  if (!isSession(type)) return;
  const SessionInfo& session = info != nullptr ? *info : kEmptySession;
  // One lookup serves every step (countSession counts the steps).
  const int32_t node = findOrAddNode(run, sessionAddress(session));
  if (node == kNoNode) {
    reportRefusedSession(run, place, type, start, duration);
    return;
  }
  countSession(run, place, type, start, duration, session, &run.nodeTable[node]);
}

}  // namespace

void recordEvent(RunState& run, uint8_t type, Moment start, uint32_t duration,
                 const SessionInfo* info) {
  countInOrder(run, type, start);
  const EventSlot place = placeEvent(run, type, start, duration);  // for the next two
  countSums(run, place, type, start, duration);
  countNode(run, place, type, start, duration, info);
}

int32_t findNodeLinear(const RunState& run, const NodeAddress& address) {
  const int32_t used = std::min<int32_t>(run.nodeCount, static_cast<int32_t>(run.nodeTable.size()));
  for (int32_t i = 0; i < used; ++i) {
    if (recordHolds(run.nodeTable[i], address)) return i;
  }
  return kNoNode;
}

namespace {

// Appends the address's record; -1 when the table is full.
[[gnu::noinline]] int32_t addNode(RunState& run, const NodeAddress& address, uint64_t key,
                                  bool indexed) {
  if (run.nodeCount >= kNodeLimit) return kNoNode;
  const int32_t position = run.nodeCount;
  // A table reserved rather than sized grows into its reserve.
  if (static_cast<size_t>(position) >= run.nodeTable.size()) {
    if (run.nodeTable.size() >= run.nodeTable.capacity()) return kNoNode;
    run.nodeTable.emplace_back();
  }
  NodeStats& record = run.nodeTable[position];
  record.line = newBlankLine();
  record.zone = address.zone;
  record.net = address.net;
  record.node = address.node;
  record.point = address.point;
  record.key = key;
  run.nodeCount = position + 1;
  if (indexed) nodeIndexInsert(run.nodeIndex, key, position);
  return position;
}

}  // namespace

int32_t findOrAddNode(RunState& run, const NodeAddress& address) {
  const bool indexed = nodeIndexUsable(run.nodeIndex);
  const uint64_t key = addressKey(address);
  const int32_t found = indexed ? nodeIndexFindKey(run.nodeIndex, run.nodeTable, key)
                                : findNodeLinear(run, address);
  return found != kNoNode ? found : addNode(run, address, key, indexed);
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

void makeBadLine(RunState& run) {
  if (run.badLine) return;
  run.badLine = newBlankLine();
  run.badCounts = std::make_unique<SlotCounts>();
}

}  // namespace

[[gnu::noinline]] void markBadAnswer(RunState& run, Moment answer) {
  makeBadLine(run);
  countDayBadAnswer(run.days, answer);
  const size_t slot = static_cast<size_t>(slotIndex(run.clock, answer, slotsPerHourOf(run)));
  (*run.badLine)[slot] = badShade(++(*run.badCounts)[slot]);
}

void addBadAnswers(RunState& run, const RunState& other) {
  if (!other.badCounts) return;
  makeBadLine(run);
  for (size_t slot = 0; slot < static_cast<size_t>(kLineCells); ++slot) {
    (*run.badCounts)[slot] += (*other.badCounts)[slot];
    (*run.badLine)[slot] = badShade((*run.badCounts)[slot]);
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
    cells[i] = (a == kCrashMark) | (b == kCrashMark) ? kCrashMark : one;
  }
}

bool crashGap(const RunState& run, Moment start, Moment lastEnd) {
  // Unsigned: a session that starts before the previous one ended wraps to
  // a huge gap and is not marked.
  return start - lastEnd < static_cast<uint32_t>(run.settings.crashSeconds);
}

void markLateCrash(RunState& run, NodeStats& record, Moment start) {
  if (!record.line) return;
  (*record.line)[static_cast<size_t>(slotIndex(run.clock, start, slotsPerHourOf(run)))] = kCrashMark;
  if (countingDays(run.days)) cachedDayRow(run.days, start)[kDayCrashMarks] += 1;
}

void prefetchSessions(const RunState& run, const NodeAddress* addresses, int count) {
  if (!nodeIndexUsable(run.nodeIndex)) return;
  // Three passes, each reading only what the one before brought in.
  const int32_t* homes[kPrefetchBatch];
  count = std::min(count, kPrefetchBatch);
  for (int i = 0; i < count; ++i) {
    homes[i] = nodeIndexHome(run.nodeIndex, addresses[i]);
    prefetchMemory(homes[i]);
  }
  const int32_t used = std::min<int32_t>(run.nodeCount, static_cast<int32_t>(run.nodeTable.size()));
  for (int i = 0; i < count; ++i) {
    const int32_t position = *homes[i];
    if (position >= 0 && position < used) prefetchRecord(run.nodeTable[position]);
  }
  for (int i = 0; i < count; ++i) {
    const int32_t position = *homes[i];
    if (position >= 0 && position < used) prefetchLine(run.nodeTable[position]);
  }
}
