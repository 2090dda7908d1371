#include "stats/postprocess.h"

#include <cstring>

#include <algorithm>
#include <vector>

#include "stats/node_index.h"

namespace {

// Truncating division that stays defined for INT_MIN / -1 (it wraps).
int32_t divideTruncating(int32_t dividend, int32_t divisor) {
  if (divisor == -1) return static_cast<int32_t>(0u - static_cast<uint32_t>(dividend));
  return dividend / divisor;
}

// Seconds booked to a slot over all days -> percent of the slot's time.
int32_t percentOfSlot(int32_t seconds, int32_t slotsPerHour, int32_t days) {
  const int32_t scaled =
      static_cast<int32_t>(static_cast<uint32_t>(seconds) * static_cast<uint32_t>(slotsPerHour));
  return divideTruncating(scaled, days) / 36;
}

// A record's place in the sort: its address as one number that orders as
// zone, net, node, point do, then its position, so that the order is the
// same on every machine even for equal addresses.
struct SortKey {
  uint64_t address;
  uint32_t position;
};

uint64_t addressOrder(const NodeAddress& a) {
  return uint64_t{a.zone} << 48 | uint64_t{a.net} << 32 | uint64_t{a.node} << 16 | a.point;
}

bool keyBefore(const SortKey& a, const SortKey& b) {
  if (a.address != b.address) return a.address < b.address;
  return a.position < b.position;
}

uint8_t mergeCell(uint8_t dest, uint8_t source) {
  if (dest == kFullBlock) return dest;
  if (source == kCrashMark) return kFullBlock;
  if (dest == kBlank) return source;
  if (source == kFullBlock) return kFullBlock;
  if (source == kBlank) return dest;
  if (source == dest) return dest;
  return kFullBlock;
}

}  // namespace

void busyToPercent(RunCounts& counts, const TimeGrid& grid) {
  const int32_t days = counts.dayCount;
  if (days == 0) return;
  const int32_t sph = std::clamp(grid.slotsPerHour, 1, 6);
  const int slots = std::min(24 * sph, kLineCells);
  counts.busyPercent = {};
  for (size_t kind = 0; kind < kBusyKinds; ++kind) {
    const BusySeries& seconds = counts.busySlotSeconds[kind];
    BusySeries& percent = counts.busyPercent[kind];
    for (size_t i = 0; i < static_cast<size_t>(slots); ++i) percent[i] = percentOfSlot(seconds[i], sph, days);
  }
}

void sortNodeTable(RunCounts& counts) {
  const int32_t used =
      std::clamp<int32_t>(counts.nodeCount, 0, static_cast<int32_t>(counts.nodeTable.size()));
  // The records are large: their keys are sorted, and each record then
  // moves once, cycle by cycle, to its place.
  std::vector<SortKey> keys(static_cast<size_t>(used));
  for (int32_t i = 0; i < used; ++i) {
    const NodeStats& record = counts.nodeTable[static_cast<size_t>(i)];
    keys[static_cast<size_t>(i)] = {addressOrder(nodeAddress(record)), static_cast<uint32_t>(i)};
  }
  std::sort(keys.begin(), keys.end(), keyBefore);
  // Place i takes record keys[i].position; `done` marks the places filled.
  std::vector<bool> done(static_cast<size_t>(used));
  for (int32_t start = 0; start < used; ++start) {
    if (done[static_cast<size_t>(start)]) continue;
    NodeStats held = std::move(counts.nodeTable[static_cast<size_t>(start)]);
    size_t place = static_cast<size_t>(start);
    for (;;) {
      done[place] = true;
      const size_t from = keys[place].position;
      if (from == static_cast<size_t>(start)) break;
      counts.nodeTable[place] = std::move(counts.nodeTable[from]);
      place = from;
    }
    counts.nodeTable[place] = std::move(held);
  }
  // The records moved; the index must point at their new places.
  if (nodeIndexUsable(counts.nodeIndex)) nodeIndexRebuild(counts.nodeIndex, counts.nodeTable, used);
}

void buildTotals(RunCounts& counts) {
  const int32_t used =
      std::clamp<int32_t>(counts.nodeCount, 0, static_cast<int32_t>(counts.nodeTable.size()));
  for (int32_t i = 0; i < used; ++i) mergeNodeStats(counts.nodeTable[static_cast<size_t>(i)], counts.totals);
}

void mergeNodeStats(const NodeStats& source, NodeStats& dest) {
  forEachNodeCounter([&](const NodeCounter& counter) {
    dest.*counter.field += source.*counter.field;
  });
  if (!source.line || !dest.line) return;
  LineCells& cells = *dest.line;
  const LineCells& from = *source.line;
  size_t i = 0;
#if defined(__GNUC__)
  // mergeCell on sixteen cells at a time.
  using Cells = uint8_t __attribute__((vector_size(16)));
  const Cells full = Cells{} + kFullBlock;
  for (; i + 16 <= kLineCells; i += 16) {
    Cells d, s;
    std::memcpy(&d, cells.data() + i, sizeof d);
    std::memcpy(&s, from.data() + i, sizeof s);
    const Cells open = reinterpret_cast<Cells>(d != full) & reinterpret_cast<Cells>(s != kCrashMark);
    const Cells dBlank = reinterpret_cast<Cells>(d == kBlank);
    const Cells takeSource = open & dBlank;
    const Cells keepDest = open & ~dBlank & reinterpret_cast<Cells>(s != full) &
                           (reinterpret_cast<Cells>(s == kBlank) | reinterpret_cast<Cells>(s == d));
    const Cells merged = (full & ~(takeSource | keepDest)) | (s & takeSource) | (d & keepDest);
    std::memcpy(cells.data() + i, &merged, sizeof merged);
  }
#endif
  for (; i < kLineCells; ++i) cells[i] = mergeCell(cells[i], from[i]);
}
