// What the counting thread does with each record while node threads count
// the nodes and the series (NodeReaders): decoding a record without a
// branch on its type, and listing it for the share that counts it.
#pragma once

#include <array>
#include <cstdint>

#include "log/block_ring.h"
#include "log/log_format.h"
#include "log/node_readers.h"
#include "stats/node_shares.h"

// The longest record: a session.
constexpr size_t kLongestRecord = kHeaderSize + kSessionSize;

// Where each type keeps its duration, as an offset into the payload and a
// mask (0 for the types without one), so that a record is decoded without
// a branch on its type, which follows no pattern in a log.
struct DurationField {
  uint8_t offset = 0;
  uint32_t mask = 0xFFFFFFFFu;
};

constexpr std::array<DurationField, 256> makeDurationFields() {
  std::array<DurationField, 256> fields{};
  for (int type = 0; type < 256; ++type) {
    DurationField& field = fields[static_cast<size_t>(type)];
    field.offset = type == Incoming || type == Outgoing ? kSessDuration : 0;
    field.mask = type == Mark || type == ByteMark ? 0 : 0xFFFFFFFFu;
  }
  return fields;
}

constexpr std::array<DurationField, 256> kDurationFields = makeDurationFields();
static_assert(kDurationFields[Incoming].mask == 0xFFFFFFFFu && kDurationFields[Mark].mask == 0);
static_assert(kDurationFields[Outgoing].offset == kSessDuration && kDurationFields[Dial].offset == 0);

// The duration of the record of `type` at `header`. kWhole: kLongestRecord
// bytes lie there, and four bytes are read, without a branch, where a short
// record has none; otherwise only the record's own bytes are read.
template <bool kWhole>
inline uint32_t recordDuration(const uint8_t* header, uint8_t type) {
  const DurationField field = kDurationFields[type];
  if constexpr (kWhole) return readU32(header + kHeaderSize + field.offset) & field.mask;
  return field.mask == 0 ? 0 : readU32(header + kHeaderSize + field.offset);
}

// What a listed record is to the node threads (NodeReaders).
enum ListRole : uint8_t { kListNone, kListSession, kListSeries };

constexpr std::array<uint8_t, 256> makeListRoles() {
  std::array<uint8_t, 256> roles{};
  for (int type = 0; type < 256; ++type) {
    const bool series = type == Answer || type == Dial || type == Terminal || type == BBS ||
                        type == External;
    roles[static_cast<size_t>(type)] = type == Incoming || type == Outgoing ? kListSession
                                       : series                          ? kListSeries
                                                                         : kListNone;
  }
  return roles;
}

constexpr std::array<uint8_t, 256> kListRoles = makeListRoles();
static_assert(kListRoles[Incoming] == kListSession && kListRoles[External] == kListSeries &&
              kListRoles[Mark] == kListNone && kListRoles[9] == kListNone);

// The lists that the counting thread leaves, with each block of the ring,
// for the node threads: each selected session goes to the share of its
// node, each selected event that books to a series to the shares by turns.
struct ShareLists {
  BlockRing* ring = nullptr;  // null: no node threads
  int shares = 0;
  bool holding = false;           // a block is being listed
  uint64_t block = 0;             // its number
  const uint8_t* base = nullptr;  // its headroom, where offsets count from
  uint32_t* lists[kMaxNodeReaders] = {};
  uint32_t counts[kMaxNodeReaders] = {};
  // The events that book to a series go by turns to the shares in
  // `rounds`: all but the one that listed the most in the block before,
  // which holds the busiest nodes (a few nodes may take most sessions).
  int rounds[kMaxNodeReaders] = {};
  int roundCount = 1;
  int turn = 0;  // into rounds: the share of the next such event

  // Lists of the block taken now; the block held before is published.
  void next(const uint8_t* data) {
    const uint64_t number = holding ? block + 1 : 0;
    publish();
    begin(number, data);
  }

  // Lists of block `number`, whose data begins at `data`, from empty.
  void begin(uint64_t number, const uint8_t* data) {
    holding = true;
    block = number;
    base = data - kBlockHeadroom;
    planRounds();
    for (int share = 0; share < shares; ++share) {
      lists[share] = shareList(ring, number, share);
      counts[share] = 0;
    }
  }

  // The rounds from the counts of the block listed before.
  void planRounds() {
    int busiest = 0;
    for (int share = 1; share < shares; ++share) {
      if (counts[share] > counts[busiest]) busiest = share;
    }
    roundCount = 0;
    for (int share = 0; share < shares; ++share) {
      if (share != busiest || shares == 1) rounds[roundCount++] = share;
    }
    if (roundCount == 0) rounds[roundCount++] = 0;
    turn = 0;
  }

  void publish() {
    if (holding) publishLists(ring, block, counts);
    holding = false;
  }

  int nextTurn() const { return turn + 1 == roundCount ? 0 : turn + 1; }

  // Lists a selected record, with kLongestRecord bytes from its start in
  // the buffer, without a branch on its type: every record is written at
  // the end of some list, and only those that belong there are kept.
  void addWhole(uint8_t type, const uint8_t* header) {
    const uint8_t role = kListRoles[type];
    const uint64_t key = readSessionKey(header + kHeaderSize);
    const int share = role == kListSession ? shareOf(key, shares) : rounds[turn];
    uint32_t& count = counts[share];
    lists[share][count] = static_cast<uint32_t>(header - base);
    count += role != kListNone;
    turn = role == kListSeries ? nextTurn() : turn;
  }

  // The same for a record that may end the buffer.
  void add(uint8_t type, const uint8_t* header) {
    const uint8_t role = kListRoles[type];
    if (role == kListNone) return;
    int share = rounds[turn];
    if (role == kListSession) {
      share = shareOf(readSessionKey(header + kHeaderSize), shares);
    } else {
      turn = nextTurn();
    }
    lists[share][counts[share]++] = static_cast<uint32_t>(header - base);
  }
};

