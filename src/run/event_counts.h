// The counts of the events that are not a node's, in the two kinds that
// accumulate.h tells apart: those that follow the order of the events, and
// the sums, which any thread may count over any of them and which merge by
// addition. RunCounts holds one of each as its base.
#pragma once

#include <array>
#include <cstdint>

#include "run/node_stats.h"

// Counted only in log order, by one thread (countInOrder); with the
// BadLine of the run.
struct OrderedCounts {
  Moment pendingAnswer = 0;  // start of the last Answer not yet resolved; 0: none
  Moment dayAnchor = 0;      // start of the event that opened the current day
  int32_t dayCount = 0;
};

// Sums over the events (countSums). The four counts are exact, as the
// node counters are (the report reads their low 32 bits, reportValue); the
// busy series are the seconds booked to each slot of the day, in 32 bits
// that wrap (busyToPercent turns them into RunCounts::busyPercent).
struct EventSums {
  uint64_t answerCount = 0;
  uint64_t dialCount = 0;
  uint64_t busySeconds = 0;
  uint64_t onlineSeconds = 0;
  std::array<BusySeries, kBusyKinds> busySlotSeconds{};  // by BusyKind

  // Adds every sum of `other`, as counting its events here would have.
  EventSums& operator+=(const EventSums& other) {
    answerCount += other.answerCount;
    dialCount += other.dialCount;
    busySeconds += other.busySeconds;
    onlineSeconds += other.onlineSeconds;
    for (size_t kind = 0; kind < kBusyKinds; ++kind) {
      for (size_t slot = 0; slot < kLineCells; ++slot) {
        addWrapped(busySlotSeconds[kind][slot],
                   static_cast<uint32_t>(other.busySlotSeconds[kind][slot]));
      }
    }
    return *this;
  }
};
