// What each type code takes part in, looked up rather than branched on:
// the types follow each other at random in a log. The totals
// (stats/accumulate.cc) and the days (stats/day_counts.h) take the same
// roles.
#pragma once

#include <array>
#include <cstdint>

#include "log/log_format.h"
#include "run/node_stats.h"

struct TypeRole {
  int8_t series = -1;   // the busy series it books to, or -1
  bool counted = true;  // breaks the bad-answer chain and adds to the busy time
  uint32_t busyMask = ~0u;  // all ones when counted: the duration's share of the busy time
};

constexpr std::array<TypeRole, 256> makeTypeRoles() {
  std::array<TypeRole, 256> roles{};
  roles[event::Answer].series = kBusyAnswer;
  roles[event::Dial].series = kBusyDial;
  roles[event::Incoming].series = kBusyIncoming;
  roles[event::Outgoing].series = kBusyOutgoing;
  roles[event::Terminal].series = kBusyTerminal;
  roles[event::BBS].series = kBusyBBS;
  roles[event::External].series = kBusyExternal;
  for (const uint8_t type : {event::External, event::Mark, event::ByteMark}) {
    roles[type].counted = false;
    roles[type].busyMask = 0;
  }
  return roles;
}

inline constexpr std::array<TypeRole, 256> kTypeRoles = makeTypeRoles();

// True for the types that take part in the bad-answer chain and the busy
// time: all but External, Mark and ByteMark.
inline bool countedEvent(uint8_t type) { return kTypeRoles[type].counted; }
