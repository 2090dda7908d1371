// What a session adds to the node counters, by the rules of their list
// (kNodeCounters): the one counting of a session's traffic, which the node
// table (stats/accumulate.cc) and the days (stats/day_counts.h) both take.
#pragma once

#include <cstdint>

#include "log/log_format.h"
#include "run/node_stats.h"

// The sum of the session's amounts named in kParts (SessionPart), exact:
// two 32-bit amounts are summed in 64 bits. `duration` is the clipped one.
template <uint8_t kParts>
inline uint64_t sessionAmount(uint32_t duration, const SessionInfo& s) {
  uint64_t amount = 0;
  if constexpr ((kParts & kPartSentMail) != 0) amount += s.sentMail;
  if constexpr ((kParts & kPartRecvMail) != 0) amount += s.recvMail;
  if constexpr ((kParts & kPartSentEcho) != 0) amount += s.sentEcho;
  if constexpr ((kParts & kPartRecvEcho) != 0) amount += s.recvEcho;
  if constexpr ((kParts & kPartSentFiles) != 0) amount += s.sentFiles;
  if constexpr ((kParts & kPartRecvFiles) != 0) amount += s.recvFiles;
  if constexpr ((kParts & kPartDuration) != 0) amount += duration;
  if constexpr ((kParts & kPartOne) != 0) amount += 1;
  return amount;
}

// Calls add(at, amount) for each counter of kNodeCounters that a session
// of `type` (Incoming or Outgoing) adds to: `at` is its place in the list
// as a std::integral_constant, `amount` what the session adds. Those of
// either way first, then one test of the way: the counters of the other
// way are left out by the compiler.
template <typename Add>
inline void countSessionCounters(uint8_t type, uint32_t duration, const SessionInfo& info,
                                 Add&& add) {
  const auto countWay = [&]<SessionWay kWay>() {
    forEachNodeCounterAt([&](auto at) {
      constexpr NodeCounter counter = kNodeCounters[decltype(at)::value];
      if constexpr (counter.way == kWay) add(at, sessionAmount<counter.parts>(duration, info));
    });
  };
  countWay.template operator()<SessionWay::kEither>();
  if (type == event::Incoming) {
    countWay.template operator()<SessionWay::kIncoming>();
  } else {
    countWay.template operator()<SessionWay::kOutgoing>();
  }
}
