#include "stats/day_chains.h"

#include <algorithm>

namespace {

constexpr uint32_t kDaySeconds = 86400;
constexpr uint64_t kSignedReach = uint64_t{1} << 31;

// The root birth `from` joins the chain of root `to`, its count then
// `delta` more than that chain's.
void join(DayChains& chains, int32_t from, int32_t to, int64_t delta) {
  chains.parent[static_cast<size_t>(from)] = to;
  chains.offset[static_cast<size_t>(from)] = static_cast<int32_t>(delta);
}

DayChains::Live& liveAt(DayChains& chains, size_t i) {
  return chains.live[(chains.liveHead + i) & (chains.live.size() - 1)];
}

// Puts the chain `chain`, whose anchor is now the newest start, at the
// back of the queue, as one with a chain of the same anchor there.
void pushLive(DayChains& chains, const DayChains::Live& chain) {
  if (chains.liveCount != 0) {
    const DayChains::Live& back = liveAt(chains, chains.liveCount - 1);
    if (back.anchor == chain.anchor) {
      join(chains, chain.root, back.root, int64_t{chain.count} - back.count);
      return;
    }
  }
  if (chains.liveCount == chains.live.size()) {  // full: twice the room, in order
    std::vector<DayChains::Live> wider(std::max<size_t>(64, 2 * chains.live.size()));
    for (size_t i = 0; i < chains.liveCount; ++i) wider[i] = liveAt(chains, i);
    chains.live.swap(wider);
    chains.liveHead = 0;
  }
  liveAt(chains, chains.liveCount++) = chain;
}

// The chain at the front of the queue, taken off it.
DayChains::Live popLive(DayChains& chains) {
  const DayChains::Live front = liveAt(chains, 0);
  chains.liveHead = (chains.liveHead + 1) & (chains.live.size() - 1);
  --chains.liveCount;
  return front;
}

// True when the front chain opens a day at `start`.
bool frontOpens(DayChains& chains, Moment start) {
  return chains.liveCount != 0 && start - liveAt(chains, 0).anchor > kDaySeconds;
}

}  // namespace

void followDayChains(DayChains& chains, Moment start) {
  if (!chains.following) return;
  if (!chains.any) {
    chains.any = true;
    chains.first = start;
  } else if (start < chains.last) {
    chains = DayChains{};
    chains.following = false;
    chains.any = true;
    return;
  }
  chains.last = start;
  // The chains whose anchors lie more than a day back open a day here; the
  // queue is ordered, so they are its front, and they go on as one.
  if (frontOpens(chains, start)) {
    DayChains::Live opened = popLive(chains);
    opened.anchor = start;
    opened.count += 1;
    while (frontOpens(chains, start)) {
      const DayChains::Live next = popLive(chains);
      join(chains, next.root, opened.root, int64_t{next.count} + 1 - opened.count);
    }
    pushLive(chains, opened);
  }
  if (!chains.headOpen) return;
  // The first start beyond the first day is the head's last birth.
  if (uint64_t{start} > uint64_t{chains.first} + kDaySeconds) chains.headOpen = false;
  if (!chains.births.empty() && chains.births.back() == start) return;
  const int32_t birth = static_cast<int32_t>(chains.births.size());
  chains.births.push_back(start);
  chains.parent.push_back(birth);
  chains.offset.push_back(0);
  pushLive(chains, DayChains::Live{start, birth, 1});
}

bool dayChainFrom(const DayChains& chains, Moment anchor, uint32_t* days, Moment* last) {
  if (!chains.any) {  // no event: the chain passes through
    *days = 0;
    *last = anchor;
    return true;
  }
  if (!chains.following || anchor > chains.first ||
      uint64_t{chains.last} - anchor >= kSignedReach) {
    return false;
  }
  // The first event that opens a day after `anchor`: the first of the
  // smallest start beyond a day after it.
  const uint64_t dayAfter = uint64_t{anchor} + kDaySeconds;
  const auto birth = std::upper_bound(chains.births.begin(), chains.births.end(), dayAfter,
                                      [](uint64_t t, Moment b) { return t < b; });
  if (birth == chains.births.end()) {
    // Every start lies within the day after the anchor (the head reaches
    // beyond the first day otherwise): none opens one.
    *days = 0;
    *last = anchor;
    return true;
  }
  int32_t at = static_cast<int32_t>(birth - chains.births.begin());
  int64_t count = 0;
  while (chains.parent[static_cast<size_t>(at)] != at) {
    count += chains.offset[static_cast<size_t>(at)];
    at = chains.parent[static_cast<size_t>(at)];
  }
  for (size_t i = 0; i < chains.liveCount; ++i) {
    const DayChains::Live& chain =
        chains.live[(chains.liveHead + i) & (chains.live.size() - 1)];
    if (chain.root != at) continue;
    *days = static_cast<uint32_t>(count + chain.count);
    *last = chain.anchor;
    return true;
  }
  return false;  // not reached: every root heads a live chain
}
