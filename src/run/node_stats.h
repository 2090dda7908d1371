// Per-node statistics, time lines and busy series.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "time/local_time.h"

constexpr int kLineCells = 145;           // one cell per slot of the day
constexpr int kNodeTableCapacity = 16384;  // records allocated
constexpr int kNodeLimit = 16382;          // records ever used
constexpr int kBusyKinds = 7;

// Cell bytes (code page 437).
constexpr uint8_t kBlank = 0x20;
constexpr uint8_t kLightShade = 0xB0;
constexpr uint8_t kMediumShade = 0xB1;
constexpr uint8_t kDarkShade = 0xB2;
constexpr uint8_t kFullBlock = 0xDB;
constexpr uint8_t kLeftHalf = 0xDD;
constexpr uint8_t kRightHalf = 0xDE;
constexpr uint8_t kCrashMark = 'X';

using LineCells = std::array<uint8_t, kLineCells>;
using BusySeries = std::array<int32_t, kLineCells>;
using SlotCounts = std::array<uint64_t, kLineCells>;  // exact, one per slot

// Order of the busy series.
enum BusyKind { kBusyAnswer = 0, kBusyDial, kBusyIncoming, kBusyOutgoing,
                kBusyTerminal, kBusyBBS, kBusyExternal };

// The busy series, the one list of them, by BusyKind: the key that export
// and the page give each, and the name of the report's legend and the
// page's. Whoever shows them in another order says which (graphs.h,
// kBusyStackOrder; figures.h, the series figures).
struct BusySeriesName {
  BusyKind kind;
  const char* key;   // "answer"
  const char* name;  // "Answer"
};
constexpr BusySeriesName kBusySeries[kBusyKinds] = {
    {kBusyAnswer, "answer", "Answer"},       {kBusyDial, "dial", "Dial"},
    {kBusyIncoming, "incoming", "Incoming"}, {kBusyOutgoing, "outgoing", "Outgoing"},
    {kBusyTerminal, "terminal", "Terminal"}, {kBusyBBS, "bbs", "BBS"},
    {kBusyExternal, "external", "External"}};
constexpr bool busySeriesInKindOrder() {
  for (int kind = 0; kind < kBusyKinds; ++kind) {
    if (kBusySeries[kind].kind != kind) return false;
  }
  return true;
}
static_assert(busySeriesInKindOrder(), "kBusySeries lists each series at its BusyKind");

struct NodeAddress {
  uint16_t zone = 0, net = 0, node = 0, point = 0;
};

// The address as one number (zone in the low bits, point in the high), as
// the index compares and hashes it.
inline uint64_t addressKey(const NodeAddress& a) {
  return uint64_t{a.zone} | uint64_t{a.net} << 16 | uint64_t{a.node} << 32 |
         uint64_t{a.point} << 48;
}

// The address of an addressKey.
inline NodeAddress addressOfKey(uint64_t key) {
  return NodeAddress{static_cast<uint16_t>(key), static_cast<uint16_t>(key >> 16),
                     static_cast<uint16_t>(key >> 32), static_cast<uint16_t>(key >> 48)};
}

// A record takes three cache lines of its own (alignas): the accumulation
// touches most of a record at each session, the index's key, the line,
// lookups and lastEnd first, then the traffic. The counters of the two
// directions alternate (inMail, outMail, ...), so that a session adds to
// every other one and the compiler keeps those adds scalar. The node's
// address is its key (nodeAddress).
struct alignas(64) NodeStats {
  uint64_t key = 0;  // addressKey of the address, in a record that holds a node
  std::unique_ptr<LineCells> line;  // absent in a record that holds no node
  uint64_t lookups = 0;  // lookups of the node by its sessions' steps (countSession)
  Moment lastEnd = 0;    // end of the node's last incoming session (CRASH)
  Moment firstIncoming = 0;  // start of its first incoming session, with CRASH
  // The sixteen counters, exact: sums of 32-bit amounts over at most 2^32
  // sessions each fit 64 bits. The report reads them as value tags do, the
  // low 32 bits as a signed number (reportValue); export and html print
  // them whole.
  uint64_t sentMail = 0, recvMail = 0, sentEcho = 0, recvEcho = 0;
  uint64_t sentFiles = 0, recvFiles = 0;
  uint64_t inMail = 0, outMail = 0, inEcho = 0, outEcho = 0;
  uint64_t inFiles = 0, outFiles = 0;
  uint64_t inElapsed = 0, outElapsed = 0;
  uint64_t ins = 0, outs = 0;
};
static_assert(sizeof(NodeStats) == 192 || sizeof(void*) != 8, "three cache lines a record");

// The address of the node a record holds (0:0/0.0 for one that holds none).
inline NodeAddress nodeAddress(const NodeStats& record) { return addressOfKey(record.key); }
// What one session adds to a counter: the sum of the session's amounts
// named in `parts` (kPartOne for a count of sessions), when the session
// goes the counter's way.
enum SessionPart : uint8_t {
  kPartSentMail = 1 << 0, kPartRecvMail = 1 << 1, kPartSentEcho = 1 << 2,
  kPartRecvEcho = 1 << 3, kPartSentFiles = 1 << 4, kPartRecvFiles = 1 << 5,
  kPartDuration = 1 << 6, kPartOne = 1 << 7,
};
enum class SessionWay : uint8_t { kEither, kIncoming, kOutgoing };

// The sixteen counters, each once, in the order of their value keywords
// (TotalInMail ... TotalOuts, NodeInMail ... NodeOuts): the name that
// follows "Total" and "Node" there, the member, and what a session adds to
// it. The counting of a session (stats/session_counters.h), in the node
// table and in the days, merging, the value keywords (and through them
// the figures of export and the page) and the tests' comparisons take the
// counters from this list, so that a new counter is a member and a line
// here.
struct NodeCounter {
  std::string_view name;  // "InMail"
  uint64_t NodeStats::*field;
  SessionWay way;
  uint8_t parts;  // SessionPart
};
inline constexpr NodeCounter kNodeCounters[] = {
    {"InMail", &NodeStats::inMail, SessionWay::kIncoming, kPartSentMail | kPartRecvMail},
    {"InEcho", &NodeStats::inEcho, SessionWay::kIncoming, kPartSentEcho | kPartRecvEcho},
    {"InFiles", &NodeStats::inFiles, SessionWay::kIncoming, kPartSentFiles | kPartRecvFiles},
    {"OutMail", &NodeStats::outMail, SessionWay::kOutgoing, kPartSentMail | kPartRecvMail},
    {"OutEcho", &NodeStats::outEcho, SessionWay::kOutgoing, kPartSentEcho | kPartRecvEcho},
    {"OutFiles", &NodeStats::outFiles, SessionWay::kOutgoing, kPartSentFiles | kPartRecvFiles},
    {"SentMail", &NodeStats::sentMail, SessionWay::kEither, kPartSentMail},
    {"SentEcho", &NodeStats::sentEcho, SessionWay::kEither, kPartSentEcho},
    {"SentFiles", &NodeStats::sentFiles, SessionWay::kEither, kPartSentFiles},
    {"RecvMail", &NodeStats::recvMail, SessionWay::kEither, kPartRecvMail},
    {"RecvEcho", &NodeStats::recvEcho, SessionWay::kEither, kPartRecvEcho},
    {"RecvFiles", &NodeStats::recvFiles, SessionWay::kEither, kPartRecvFiles},
    {"InElapsed", &NodeStats::inElapsed, SessionWay::kIncoming, kPartDuration},
    {"OutElapsed", &NodeStats::outElapsed, SessionWay::kOutgoing, kPartDuration},
    {"Ins", &NodeStats::ins, SessionWay::kIncoming, kPartOne},
    {"Outs", &NodeStats::outs, SessionWay::kOutgoing, kPartOne},
};
constexpr size_t kNodeCounterCount = std::size(kNodeCounters);

// Calls visit(counter) for each of kNodeCounters in order, unrolled, so
// that each member is a fixed offset where visit is inlined.
template <typename Visit>
constexpr void forEachNodeCounter(Visit&& visit) {
  [&]<size_t... I>(std::index_sequence<I...>) {
    (visit(kNodeCounters[I]), ...);
  }(std::make_index_sequence<kNodeCounterCount>{});
}

// The same with each counter's place in the list as a constant,
// std::integral_constant<size_t, I>: visit may take kNodeCounters[I] as a
// constant expression.
template <typename Visit>
constexpr void forEachNodeCounterAt(Visit&& visit) {
  [&]<size_t... I>(std::index_sequence<I...>) {
    (visit(std::integral_constant<size_t, I>{}), ...);
  }(std::make_index_sequence<kNodeCounterCount>{});
}

// Adds as 32-bit values that wrap, without signed overflow.
inline void addWrapped(int32_t& counter, uint32_t amount) {
  counter = static_cast<int32_t>(static_cast<uint32_t>(counter) + amount);
}

// An exact count as the report's 32-bit values read it: its low 32 bits
// as a signed number, the sum that 32-bit counters wrapping at each
// addition would hold.
inline int32_t reportValue(uint64_t exact) {
  return static_cast<int32_t>(static_cast<uint32_t>(exact));
}

// Fixed-size open-addressing index from address to NodeTable index. It lives
// beside the table and never reorders it; the sort rebuilds it. Without its
// slots (never allocated) lookups scan the table instead.
struct NodeIndex {
  static constexpr int kSlots = 32768;  // power of two, over twice the limit
  std::vector<int32_t> slots;           // -1 empty, else table index
};

// A fresh line of blanks.
std::unique_ptr<LineCells> newBlankLine();
