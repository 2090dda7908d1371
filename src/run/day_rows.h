// The figures of the period day by day, as the run state holds them: one
// row of exact counts per work window of the period. Who counts them and
// how is stats/day_counts.h.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "run/node_stats.h"
#include "time/local_time.h"

// The figures of a day, in the order of the totals' keys (report/figures.h)
// and then the two of the day alone: the node counters lie from
// kDayCounters on in the order of their list (kNodeCounters).
enum DayFigure : int {
  kDayDials, kDayAnswers, kDayBusySeconds, kDayOnlineSeconds,
  kDayCounters,
  kDayCrashMarks = kDayCounters + static_cast<int>(kNodeCounterCount),
  kDayBadAnswers,
  kDayFigureCount
};

// Exact unsigned 64-bit counts, as the node counters are.
using DayRow = std::array<uint64_t, kDayFigureCount>;

// At most this many windows: every moment of the log's 32-bit range lies
// in one of them.
constexpr int32_t kMostDayWindows = 49711;

// A node's figures in one window: the node counters of its sessions that
// begin there (in the order of kNodeCounters), the CRASH marks of its
// incoming ones there, and its last contact, the start of its last session
// there in the log's order.
struct NodeDayRow {
  std::array<uint64_t, kNodeCounterCount> counters{};
  uint64_t crashMarks = 0;
  Moment lastContact = 0;
  bool operator==(const NodeDayRow&) const = default;
};

// A node (its addressKey) in a window (its index in the period).
struct NodeDayKey {
  uint64_t address = 0;
  uint32_t window = 0;
  bool operator==(const NodeDayKey&) const = default;
};
struct NodeDayKeyHash {
  size_t operator()(const NodeDayKey& key) const {
    const uint64_t mixed = (key.address ^ (uint64_t{key.window} << 40)) * 0x9E3779B97F4A7C15ull;
    return static_cast<size_t>(mixed ^ (mixed >> 29));
  }
};
// Sparse: a pair is there only when the node had a counted session in the
// window.
using NodeDayRows = std::unordered_map<NodeDayKey, NodeDayRow, NodeDayKeyHash>;

struct DayCounts {
  bool wanted = false;          // set by the run before the log is read
  bool counting = false;        // rows laid out: the hooks count (one byte to test)
  std::vector<Moment> starts;   // first moment of each window, ascending
  std::vector<Moment> ends;     // its last moment (inclusive)
  std::vector<int32_t> dates;   // its local date as year * 10000 + month * 100 + day
  std::vector<DayRow> rows;     // empty: no days are counted
  // Each node's figures per window too, when set before the log is read
  // (with `wanted`); krel-log history's.
  bool nodesWanted = false;
  NodeDayRows nodeRows;
  uint64_t refusedSessions = 0;  // sessions of nodes the full table refused
  // The window last looked up: moments [from, to], row `at`.
  Moment from = 1, to = 0;
  uint32_t at = 0;
  // The session now counted belongs to a node that the run's table
  // refuses, so it adds to no day.
  bool refusedSession = false;
  bool crashed = false;  // the incoming session now counted put a CRASH mark
};
