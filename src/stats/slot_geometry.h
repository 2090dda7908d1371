// The shape of a slot for each number of slots per hour, worked out at
// compile time so that the per-piece path divides by nothing but constants.
#pragma once

#include <array>
#include <cstdint>

#include "run/node_stats.h"

constexpr int kMinutesPerDay = 1440;

struct SlotGeometry {
  int32_t slotLength = 0;          // 3600 / slotsPerHour seconds
  int32_t fullMargin = 0;          // 360 / slotsPerHour: a piece closer to a slot is full
  int32_t halfMinutes = 0;         // 30 / slotsPerHour: left half when it starts this early
  std::array<uint8_t, 60> slotInHour{};   // minute * slotsPerHour / 60
  std::array<uint8_t, 6> startMinute{};   // slot k of an hour starts at k * 60 / slotsPerHour
  // By minute of the day: its slot, the second of the day at which that
  // slot ends, and the half cell (kLeftHalf or kRightHalf) of a piece
  // shorter than a slot that starts in it.
  std::array<uint8_t, kMinutesPerDay> slotOfMinute{};
  std::array<uint32_t, kMinutesPerDay> slotEndOfMinute{};
  std::array<uint8_t, kMinutesPerDay> halfOfMinute{};
};

constexpr SlotGeometry makeSlotGeometry(int slotsPerHour) {
  SlotGeometry g;
  g.slotLength = 3600 / slotsPerHour;
  g.fullMargin = 360 / slotsPerHour;
  g.halfMinutes = 30 / slotsPerHour;
  const size_t perHour = static_cast<size_t>(slotsPerHour);
  for (size_t m = 0; m < 60; ++m) g.slotInHour[m] = static_cast<uint8_t>(m * perHour / 60);
  for (size_t k = 0; k < perHour; ++k) g.startMinute[k] = static_cast<uint8_t>(k * 60 / perHour);
  for (size_t m = 0; m < kMinutesPerDay; ++m) {
    const size_t minute = m % 60, inHour = g.slotInHour[minute];
    g.slotOfMinute[m] = static_cast<uint8_t>(m / 60 * perHour + inHour);
    g.slotEndOfMinute[m] = static_cast<uint32_t>((g.slotOfMinute[m] + 1) * g.slotLength);
    g.halfOfMinute[m] = static_cast<int>(minute) - g.startMinute[inHour] < g.halfMinutes
                            ? kLeftHalf
                            : kRightHalf;
  }
  return g;
}

// Indexed by slotsPerHour 1..6 (entry 0 repeats 1).
inline constexpr std::array<SlotGeometry, 7> kSlotGeometry = {
    makeSlotGeometry(1), makeSlotGeometry(1), makeSlotGeometry(2), makeSlotGeometry(3),
    makeSlotGeometry(4), makeSlotGeometry(5), makeSlotGeometry(6)};
