/*
 * Linear probing over a fixed array of table positions, where a negative slot is empty. The slots
 * hold no keys, so a lookup compares against the table's own records, and moving those calls for a
 * rebuild.
 */
#include "stats/node_index.h"

#include <algorithm>
#include <cassert>

namespace {

static_assert((NodeIndex::kSlots & (NodeIndex::kSlots - 1)) == 0,
              "the slot count must be a power of two");
static_assert(NodeIndex::kSlots > kNodeLimit,
              "an empty slot must always remain, or probing would not end");

constexpr uint32_t kSlotMask = NodeIndex::kSlots - 1;
constexpr int kSlotBits = 15;
static_assert((1 << kSlotBits) == NodeIndex::kSlots, "kSlotBits matches kSlots");

// Fibonacci hashing: the top bits of the product depend on every key bit,
// so addresses that differ only in their point or node still spread out.
uint32_t homeSlot(uint64_t key) {
  // The shift by 49 leaves 15 bits, 0 to 32767, so the result needs no mask.
  return static_cast<uint32_t>((key * 0x9E3779B97F4A7C15ull) >> (64 - kSlotBits));
}

void insertAt(NodeIndex& index, uint32_t slot, int32_t position) {
  // Over twice as many slots as records: a free slot is always found.
  assert(index.slots.size() == static_cast<size_t>(NodeIndex::kSlots));
  assert(position >= 0 && position < kNodeLimit);
  while (index.slots[slot] >= 0) slot = (slot + 1) & kSlotMask;
  index.slots[slot] = position;
}

}  // namespace

bool nodeIndexUsable(const NodeIndex& index) {
  return index.slots.size() == static_cast<size_t>(NodeIndex::kSlots);
}

int32_t nodeIndexFindKey(const NodeIndex& index, const std::vector<NodeStats>& table,
                         uint64_t key) {
  // The mask wraps the probe: after slot 32767 comes 32768 & 32767 = 0.
  for (uint32_t slot = homeSlot(key);; slot = (slot + 1) & kSlotMask) {
    const int32_t position = index.slots[slot];
    // Inserts fill the first free slot from home and none is emptied singly, so a gap proves the
    // key absent.
    if (position < 0) return -1;
    if (table[static_cast<size_t>(position)].key == key) return position;
  }
}

const int32_t* nodeIndexHome(const NodeIndex& index, const NodeAddress& address) {
  return &index.slots[homeSlot(addressKey(address))];
}

void nodeIndexInsert(NodeIndex& index, uint64_t key, int32_t position) {
  // Duplicates are not checked: a repeated key would land in a later slot that lookups never
  // reach.
  insertAt(index, homeSlot(key), position);
}

void nodeIndexRebuild(NodeIndex& index, const std::vector<NodeStats>& table, int32_t count) {
  std::fill(index.slots.begin(), index.slots.end(), -1);
  // A negative count leaves the index empty.
  const int32_t used = std::min<int32_t>(std::min(count, kNodeLimit),
                                         static_cast<int32_t>(table.size()));
  for (int32_t i = 0; i < used; ++i) insertAt(index, homeSlot(table[static_cast<size_t>(i)].key), i);
}
